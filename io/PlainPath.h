// The plain-path declaration.
//
// A CNF whose models are exactly the simple paths of the map's graph (from
// the source to the target within the length bound, or in all-pairs mode
// every simple path) admits a much better cache key than the visited set:
// the number of ways to finish a partial path then depends only on the part
// of the graph a finishing path can still use. The counter cannot see that
// property in a formula, so the program that writes such a formula says so,
// in a comment line of the map that readers unaware of it skip:
//
//     c quodrel-plain-path 1 K CNFHASH MAPHASH
//
// "1" is the format version; the first K clauses of the CNF file, taken as
// the sequence of their DIMACS literals in file order, hash to CNFHASH; the
// map's graph (vertex count, edges with their variables, source, target,
// bound, vertex variables) hashes to MAPHASH. Both hashes are 16 hex digits.
// Clauses after the first K are side constraints: they only remove paths.
// The declaration binds the exact clauses and the exact graph, so an edited
// CNF or map no longer matches and the counter falls back to the visited key.
// The hashes guard against accidents, not against forged declarations (the
// option "-key=visited" is always available).
//
// Header-only: quodrel-encode writes the declaration with the same functions
// the counter checks it with.
#ifndef Quodrel_PlainPath_h
#define Quodrel_PlainPath_h

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "utils/ParseInt.h"

namespace Quodrel {
namespace PlainPath {

constexpr const char* kTag = "quodrel-plain-path";
constexpr int kVersion = 1;

// One step of a 64-bit mixing hash over a sequence of integers.
inline uint64_t step(uint64_t h, int64_t x) {
    uint64_t z = h ^ (static_cast<uint64_t>(x) + 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

constexpr uint64_t kClauseSeed = 0x636e66ull;  // "cnf"
constexpr uint64_t kMapSeed = 0x6d6170ull;     // "map"

// Hash of a clause sequence, extended clause by clause: each DIMACS literal,
// then 0 at the clause's end.
class ClauseHasher {
    uint64_t h = kClauseSeed;

public:
    void literal(int dimacs) { h = step(h, dimacs); }
    uint64_t endClause() { return h = step(h, 0); }
    uint64_t value() const { return h; }
};

// Hash of the graph as the counter reads it: 0-based vertices and variables.
// `edges` holds (variable, from, to) triples; `vertexVar` is used only in
// all-pairs mode, source and target only outside it.
inline uint64_t mapHash(int nVertices, const std::vector<int>& edgeVar, const std::vector<int>& edgeFrom,
                        const std::vector<int>& edgeTo, int source, int target, int maxPathLen, bool allPairs,
                        const std::vector<int>& vertexVar) {
    uint64_t h = step(kMapSeed, nVertices);
    h = step(h, static_cast<int64_t>(edgeVar.size()));
    for (size_t i = 0; i < edgeVar.size(); i++) {
        h = step(h, edgeVar[i]);
        h = step(h, edgeFrom[i]);
        h = step(h, edgeTo[i]);
    }
    h = step(h, allPairs ? 1 : 0);
    if (!allPairs) {
        h = step(h, source);
        h = step(h, target);
    }
    h = step(h, maxPathLen);
    if (allPairs)
        for (int x : vertexVar) h = step(h, x);
    return h;
}

inline std::string hex(uint64_t h) {
    char buf[17];
    snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// The declaration line without its newline.
inline std::string declarationLine(long long clauses, uint64_t cnfHash, uint64_t graphHash) {
    return std::string("c ") + kTag + " " + std::to_string(kVersion) + " " + std::to_string(clauses) + " " +
           hex(cnfHash) + " " + hex(graphHash);
}

// What a map's declaration line says; `present` is false without one, and
// `wellFormed` false when the line carries the tag but not the fields.
struct Declaration {
    bool present = false;
    bool wellFormed = false;
    long long clauses = 0;
    uint64_t cnfHash = 0;
    uint64_t graphHash = 0;
    long line = 0;
};

inline bool parseHex(const std::string& s, uint64_t& out) {
    if (s.size() != 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

// Reads the declaration from a comment line's tokens ("c", tag, ...).
// Returns false when the line is not a declaration at all.
inline bool parseDeclaration(const std::vector<std::string>& tokens, long line, Declaration& d) {
    if (tokens.size() < 2 || tokens[0] != "c" || tokens[1] != kTag) return false;
    d = Declaration();
    d.present = true;
    d.line = line;
    if (tokens.size() != 6 || tokens[2] != std::to_string(kVersion)) return true;
    int64_t clauses = 0;
    if (parseInt(tokens[3], 0, INT64_MAX, clauses) != IntParse::Ok) return true;
    if (!parseHex(tokens[4], d.cnfHash) || !parseHex(tokens[5], d.graphHash)) return true;
    d.clauses = clauses;
    d.wellFormed = true;
    return true;
}

}  // namespace PlainPath
}  // namespace Quodrel

#endif
