// quodrel-sat: the solver core as a stand-alone SAT solver.
//
//   quodrel-sat [options] FILE.cnf
//
// Reads a DIMACS CNF file, solves it with Sat::Solver and prints
// "s SATISFIABLE" with the model on "v" lines ending in 0 (status 10),
// "s UNSATISFIABLE" (status 20), or "s UNKNOWN" when a budget or an interrupt
// stopped the search (status 0). Every solver core option works, e.g.
// "-certified -certified-output=proof.drup" writes a DRUP proof. Input the
// solver cannot take (no header, a literal beyond it, a token that is not a
// number, a number beyond 32 bits) is reported as "quodrel-sat: FILE:LINE: ..."
// with status 1, and so is an answer that could not be written to standard
// output ("quodrel-sat: standard output: No space left on device"). It exists to test and benchmark the core in isolation.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "solver/Solver.h"
#include "tools/StandardOutput.h"
#include "solver/SolverOptions.h"
#include "utils/Options.h"
#include "utils/ParseInt.h"
#include "utils/Report.h"
#include "utils/Tokens.h"

namespace {

Sat::IntOption opt_conflict_budget("SAT TOOL", "conflicts", "Stop with UNKNOWN after this many conflicts (-1: none)",
                                   -1, Sat::IntRange(-1, INT32_MAX));
Sat::IntOption opt_sat_verbosity("SAT TOOL", "verb", "Verbosity of the search (0, 1 or 2)", 0, Sat::IntRange(0, 2));

Sat::Solver* activeSolver = nullptr;

extern "C" void onInterrupt(int) {
    if (activeSolver != nullptr) activeSolver->interrupt();
}

struct ParseError {
    int line;
    std::string what;
};

// One whole token as a signed 32-bit integer (utils/ParseInt.h).
int32_t toInt32(const std::string& tok, int line) {
    int v = 0;
    switch (Quodrel::parseInt32(tok, v)) {
        case Quodrel::IntParse::NotANumber:
            throw ParseError{line, "expected a number, found '" + Quodrel::shownToken(tok) + "'"};
        case Quodrel::IntParse::OutOfRange:
            throw ParseError{line, "number '" + Quodrel::shownToken(tok) + "' does not fit in 32 bits"};
        case Quodrel::IntParse::Ok:
            break;
    }
    return v;
}

// The variable count of the header; the solver has only the variables that
// the clauses use.
int64_t declaredVars = 0;

// Loads a DIMACS CNF into the solver. Returns false when adding a clause
// already made the formula unsatisfiable (the rest is still checked).
bool loadDimacs(std::istream& in, Sat::Solver& S) {
    std::string text;
    int lineNo = 0;
    bool header = false;
    int64_t nVars = 0;
    bool okSoFar = true;
    int64_t literalsRead = 0;
    Sat::vec<Sat::Lit> lits;
    std::vector<std::string> tokens;
    while (std::getline(in, text)) {
        lineNo++;
        size_t k = text.find_first_not_of(" \t\r");
        if (k == std::string::npos) continue;
        if (text[k] == 'c') continue;
        if (text[k] == '%') break;  // end marker of some benchmark collections
        tokens.clear();
        Quodrel::splitTokens(text, tokens);
        if (text[k] == 'p') {
            if (header) throw ParseError{lineNo, "second 'p cnf' header"};
            if (tokens.size() < 4 || tokens[0] != "p" || tokens[1] != "cnf")
                throw ParseError{lineNo, "malformed header, expected 'p cnf VARS CLAUSES'"};
            if (tokens.size() > 4) throw ParseError{lineNo, "unexpected '" + tokens[4] + "' after the header"};
            int32_t vars = toInt32(tokens[2], lineNo);
            int32_t cls = toInt32(tokens[3], lineNo);
            if (vars < 0 || cls < 0) throw ParseError{lineNo, "negative count in the header"};
            nVars = vars;
            declaredVars = vars;
            header = true;
            continue;
        }
        for (const std::string& tok : tokens) {
            int32_t lit = toInt32(tok, lineNo);
            if (!header) throw ParseError{lineNo, "clause before the 'p cnf' header"};
            if (lit == 0) {
                if (okSoFar && !S.addClause_(lits)) okSoFar = false;
                lits.clear();
                continue;
            }
            int64_t v = lit < 0 ? -static_cast<int64_t>(lit) : lit;
            if (v > nVars)
                throw ParseError{lineNo, "literal " + tok + " is beyond the header's " + std::to_string(nVars) +
                                             " variables"};
            // Variables are made as the clauses use them, so a header count
            // far beyond the formula costs nothing; a number above 2^20 must
            // not lie far beyond the literals read (64 numbers per literal).
            literalsRead++;
            if (v > (1 << 20) && v > (1 << 20) + 64 * literalsRead)
                throw ParseError{lineNo, "variable " + std::to_string(v) + " lies far beyond the " +
                                             std::to_string(literalsRead) +
                                             " literals read so far; variable numbers above 1048576 must be dense"};
            while (S.nVars() < v) S.newVar();
            lits.push(Sat::makeLit(static_cast<Sat::Var>(v - 1), lit < 0));
        }
    }
    if (!header) throw ParseError{lineNo, "missing 'p cnf' header"};
    // A last clause without its terminating 0 is still a clause.
    if (lits.size() > 0 && okSoFar && !S.addClause_(lits)) okSoFar = false;
    return okSoFar;
}

// The model over the header's variables; a variable in no clause takes the
// value true. Above 2^20 declared variables only those the clauses use are
// listed (any value satisfies the others), so that a huge header does not
// make a huge model.
void printModel(const Sat::Solver& S) {
    std::string line = "v";
    const int64_t listed = declaredVars <= (1 << 20) ? declaredVars : S.nVars();
    for (int64_t i = 0; i < listed; i++) {
        bool negative = i < S.nVars() && S.model[static_cast<int>(i)] == Sat::LFalse;
        std::string lit = " " + std::string(negative ? "-" : "") + std::to_string(i + 1);
        if (line.size() + lit.size() > 78) {
            writeStandardOutput(line + "\n");
            line = "v";
        }
        line += lit;
    }
    writeStandardOutput(line + " 0\n");
}

}  // namespace

#ifndef QUODREL_SAT_NO_MAIN  // the fuzz target includes this file for its reader
int main(int argc, char** argv) {
    Quodrel::setProgramName("quodrel-sat");
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel-sat %s\n", QUODREL_VERSION);
            return finishStandardOutput(0);
        }
    Sat::setUsageHelp("USAGE: %s [options] FILE.cnf\n");
    Sat::parseOptions(argc, argv, true);
    if (argc != 2) {
        fprintf(stderr, "USAGE: %s [options] FILE.cnf  (--help lists the options)\n", argv[0]);
        return 1;
    }
    const char* path = argv[1];

    Sat::Solver S;
    if (S.certifiedOpenFailed) {
        Quodrel::report(static_cast<const char*>(Sat::opt_certified_file), 0, "cannot open the proof output file");
        return 1;
    }
    S.verbosity = opt_sat_verbosity;
    if (opt_conflict_budget >= 0) S.conflictLimit = opt_conflict_budget;

    std::ifstream in(path);
    if (!in) {
        Quodrel::report(path, 0, "cannot open the file");
        return 1;
    }
    try {
        loadDimacs(in, S);
    } catch (const ParseError& e) {
        Quodrel::report(path, e.line, e.what);
        return 1;
    } catch (const Sat::OutOfMemoryException&) {
        Quodrel::report(path, 0, "out of memory while reading the file");
        return 1;
    }

    activeSolver = &S;
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);

    Sat::lbool result;
    try {
        result = S.solve_();
    } catch (const Sat::OutOfMemoryException&) {
        printf("s UNKNOWN\n");
        Quodrel::report("", 0, "out of memory");
        return 1;
    }
    int status = 0;
    if (result == Sat::LTrue) {
        printf("s SATISFIABLE\n");
        printModel(S);
        status = 10;
    } else if (result == Sat::LFalse) {
        printf("s UNSATISFIABLE\n");
        status = 20;
    } else {
        printf("s UNKNOWN\n");
    }
    // The answer stands only when it reached standard output, and a proof
    // that was asked for and lost fails the run.
    bool written = checkStandardOutput();
    if (!S.closeProof(false)) {
        Quodrel::report(static_cast<const char*>(Sat::opt_certified_file), 0, strerror(S.proofError));
        return 1;
    }
    return written ? status : 1;
}
#endif
