// The problem instance and the DIMACS CNF reader.
//
// loadCNF reads a CNF file line by line. A "p cnf" header sets the variable
// count; lines whose first token starts with "c" are comments; any other
// line is a clause line whose literals accumulate in one buffer, and each 0
// closes a clause, so a line may hold several clauses (many tools write a
// whole formula on a few lines). A clause line that ends inside a clause is
// reported on standard error and its literals join the next line's clause,
// and a "p" line that is not a "p cnf" header is reported and skipped; a last clause left
// open at the end of the file is still a clause. Each finished clause goes
// through addClause, which records the variables it mentions, sorts it,
// drops duplicate and false literals, skips satisfied clauses and
// tautologies, fixes units in `assigns` and otherwise stores the clause. Once
// the formula is known to be unsatisfiable the rest of the file is not read:
// nothing in it can change a count of zero.
//
// Tables follow what the file uses, not what its header claims: a header
// count up to kDenseLimit sizes `assigns` as written (variables in no clause
// are legal and common, and change no count), a larger one only up to the
// largest variable read, and a variable number above the limit must not lie
// far beyond the literals read so far (a tiny file must not cost gigabytes).
//
// Input that the data model cannot hold is rejected with an InputError
// naming the line: a literal whose variable lies outside the header's
// variable count (or comes before any header), a negative variable count, a
// header that shrinks the variable count below a variable already read (the
// clauses and units read so far would point past `assigns`), a sparse
// variable number as above, and numbers beyond 32 bits. A token that is not
// a whole integer ("x", "%", "12abc") is an InvalidArgument. Every message
// names the file and the line: "quodrel: FILE:LINE: ...".
#include "io/Instance.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "io/InputLine.h"
#include "utils/ParseInt.h"
#include "utils/Report.h"

namespace Quodrel {

// ---------------------------------------------------------------- numbers

int readInt(const std::string& token, const std::string& where) {
    int value = 0;
    switch (parseInt32(token, value)) {
        case IntParse::NotANumber:
            throw InvalidArgument(where + "token \"" + shownToken(token) + "\" is not a number");
        case IntParse::OutOfRange:
            throw InputError(where + "number " + shownToken(token) + " outside the signed 32-bit range");
        case IntParse::Ok:
            break;
    }
    return value;
}

std::string InputLine::where() const { return located(file, number, ""); }

void InputLine::fail(const std::string& problem) const { throw InputError(where() + problem); }

void InputLine::warn(const std::string& problem) const { report(file, number, problem); }

int InputLine::readNumber(const std::string& token) const {
    int value = 0;
    // The place is only formatted when something is wrong.
    if (parseInt32(token, value) == IntParse::Ok) return value;
    return readInt(token, where());
}

// ---------------------------------------------------------------- instance

Instance::Instance()
    : nVars(0),
      nDeclaredVars(0),
      nPVars(0),
      nFreeVars(0),
      nVertices(0),
      nDeclaredVertices(0),
      nEdges(0),
      source(0),
      target(0),
      maxPathLen(0),
      allPairs(false),
      graphHash(0),
      unsat(false) {}

void Instance::loadCNF(std::istream& in, const std::string& file) {
    units.clear();
    learnts.clear();
    mentioned.clear();
    clausePrefixHash.clear();
    rawTail.clear();
    usedBeforeTail.clear();
    rawTailLiterals = 0;
    rawTailTruncated = false;
    PlainPath::ClauseHasher hasher;

    InputLine at(file);
    std::vector<std::string> tokens;
    std::vector<Sat::Lit> buffer;
    bool headerSeen = false;
    int maxVarRead = 0;  // largest variable (1-based) read so far
    long maxVarLine = 0;
    long literalsRead = 0;

    // Every finished clause, whether closed by a 0 or left open at the end
    // of the file, is handed on here and only here.
    auto finishClause = [&]() -> bool {
        long long index = static_cast<long long>(clausePrefixHash.size());
        for (Sat::Lit p : buffer) hasher.literal(Sat::sign(p) ? -(Sat::var(p) + 1) : Sat::var(p) + 1);
        clausePrefixHash.push_back(hasher.endClause());
        // Clauses after a plain path encoding's declared ones, kept as read
        // (bounded: a huge tail is not worth a copy).
        if (keepRawFrom >= 0 && index < keepRawFrom) {
            for (Sat::Lit p : buffer) {
                const size_t x = static_cast<size_t>(Sat::var(p));
                if (x >= usedBeforeTail.size()) usedBeforeTail.resize(x + 1, 0);
                usedBeforeTail[x] = 1;
            }
        }
        if (keepRawFrom >= 0 && index >= keepRawFrom && !rawTailTruncated) {
            if (rawTailLiterals + buffer.size() > kRawTailLimit) {
                rawTailTruncated = true;
                std::vector<std::vector<int>>().swap(rawTail);
            } else {
                rawTail.emplace_back();
                for (Sat::Lit p : buffer) rawTail.back().push_back(Sat::sign(p) ? -(Sat::var(p) + 1) : Sat::var(p) + 1);
                rawTailLiterals += buffer.size();
            }
        }
        bool ok = addClause(buffer);
        buffer.clear();
        return ok;
    };

    while (at.nextTokens(in, tokens)) {
        if (tokens[0] == "p") {
            if (tokens.size() == 4 && tokens[1] == "cnf") {
                int n = at.readNumber(tokens[2]);
                if (n < 0) at.fail("variable count " + std::to_string(n) + " in the header is negative");
                if (n < maxVarRead)
                    at.fail("header declares " + std::to_string(n) + " variables but line " +
                            std::to_string(maxVarLine) + " already uses variable " + std::to_string(maxVarRead));
                nDeclaredVars = n;
                // A count beyond kDenseLimit only sizes the tables as far as
                // the variables that are used.
                nVars = n <= kDenseLimit ? n : maxVarRead;
                assigns.resize(static_cast<size_t>(nVars), Sat::LUndef);
                headerSeen = true;
            } else {
                at.warn("\"p\" line is not \"p cnf VARIABLES CLAUSES\"; the line is ignored");
            }
            continue;
        }
        if (tokens[0][0] == 'c') continue;

        bool closed = false;
        for (const std::string& t : tokens) {
            int v = at.readNumber(t);
            if (v == 0) {
                closed = true;
                if (!finishClause()) return;
                continue;
            }
            closed = false;
            // v < -nDeclaredVars also catches INT_MIN, whose magnitude has no int.
            if (v > nDeclaredVars || v < -nDeclaredVars) {
                if (!headerSeen) at.fail("literal " + std::to_string(v) + " comes before the \"p cnf\" header");
                at.fail("literal " + std::to_string(v) + " outside the " + std::to_string(nDeclaredVars) +
                        " variables of the header");
            }
            int x = v < 0 ? -v : v;
            literalsRead++;
            if (x > maxVarRead) {
                maxVarRead = x;
                maxVarLine = at.number;
            }
            if (x > nVars) useVariable(x, literalsRead, "literals", at);
            buffer.push_back(Sat::makeLit(x - 1, v < 0));
        }
        if (!closed) at.warn("clause line ends without 0; the clause goes on at the next clause line");
    }
    // A last clause without its 0 (already reported above) is still a clause.
    if (!buffer.empty()) finishClause();
}

void Instance::useVariable(int x, long readSoFar, const char* unit, const InputLine& at) {
    if (x > kDenseLimit && static_cast<long long>(x) > kDenseLimit + kDenseSlack * static_cast<long long>(readSoFar))
        at.fail("variable " + std::to_string(x) + " lies far beyond the " + std::to_string(readSoFar) + " " + unit +
                " read so far; variable numbers above " + std::to_string(kDenseLimit) + " must be dense");
    nVars = x;
    assigns.resize(static_cast<size_t>(x), Sat::LUndef);
}

bool Instance::addClause(std::vector<Sat::Lit>& lits) {
    // Before anything is dropped: a satisfied clause or a tautology still
    // mentions its variables (the counting semantics asks what the input
    // mentions, not what survives).
    for (Sat::Lit p : lits) {
        const size_t x = static_cast<size_t>(Sat::var(p));
        if (x >= mentioned.size()) mentioned.resize(x + 1, 0);
        mentioned[x] = 1;
    }
    if (lits.empty()) {
        unsat = true;
        return false;
    }
    std::sort(lits.begin(), lits.end());

    Sat::Lit prev = Sat::LitUndef;
    size_t j = 0;
    for (size_t i = 0; i < lits.size(); i++) {
        Sat::Lit p = lits[i];
        Sat::lbool value = assigns[Sat::var(p)] ^ Sat::sign(p);
        if (value == Sat::LTrue || p == ~prev) return true;
        if (value == Sat::LFalse || p == prev) continue;
        lits[j++] = p;
        prev = p;
    }
    lits.resize(j);

    if (lits.empty()) {
        unsat = true;
        return false;
    }
    if (lits.size() == 1) {
        assigns[Sat::var(lits[0])] = Sat::lbool(static_cast<uint8_t>(Sat::sign(lits[0])));
        units.push_back(lits[0]);
        return true;
    }
    clauses.push_back(lits);
    return true;
}

}  // namespace Quodrel
