// Shared by the cube and partition tests: encoded graphs written to files,
// their paths as arc sets (by brute force, tests/support/BruteForcePaths.h), and the
// test "does this path agree with this cube".
#ifndef QUODREL_TEST_CUBE_FIXTURES_H
#define QUODREL_TEST_CUBE_FIXTURES_H

#include <gmpxx.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/Run.h"
#include "encode/Graph.h"
#include "encode/PathEncoding.h"

namespace cubetest {

// Sanitizer builds run a quarter of the random cases.
#if defined(__SANITIZE_ADDRESS__)
const int kCaseDivisor = 4;
#else
const int kCaseDivisor = 1;
#endif

const std::string kTools = QUODREL_TOOLS_DIR;
const std::string kExamples = std::string(QUODREL_SOURCE_DIR) + "/examples";

// One path: its source and which arcs it uses.
struct PathRec {
    int source;
    std::vector<char> uses;  // per arc index
};

// An encoded graph, its files and its paths.
struct Case {
    Encode::Graph g;
    Encode::EncodeSettings set;
    Encode::Encoding enc;
    std::string cnf, map, name;
    std::vector<PathRec> paths;

    std::vector<std::string> modeArgs() const {
        return set.allPairs ? std::vector<std::string>{"-allpairs"} : std::vector<std::string>{};
    }
};

// Encodes g in the mode of `set`, writes NAME.cnf and NAME.map into dir and
// lists the paths by brute force.
inline Case makeCase(const testsupport::TempDir& dir, const std::string& name, const Encode::Graph& g,
                     const Encode::EncodeSettings& set) {
    Case c;
    c.g = g;
    c.set = set;
    c.name = name;
    c.enc = Encode::encodePaths(g, set);
    c.cnf = dir.file(name + ".cnf");
    c.map = dir.file(name + ".map");
    {
        std::ofstream cnf(c.cnf), map(c.map);
        Encode::writeCnf(cnf, c.enc, {});
        Encode::writeMap(map, g, c.enc, set, {});
    }
    testsupport::PathQuery q;
    q.g.nVertices = g.nVertices;
    for (const Encode::Arc& a : g.arcs) q.addArc(a.from, a.to);
    q.source = set.allPairs ? -1 : set.source;
    q.target = set.allPairs ? -1 : set.target;
    q.maxLen = set.maxLen > 0 ? set.maxLen : -1;
    testsupport::bruteForceEach(q, [&](const testsupport::BrutePath& p) {
        PathRec rec{p.source(), std::vector<char>(g.arcs.size(), 0)};
        for (int a : p.arcs) rec.uses[static_cast<size_t>(a)] = 1;
        c.paths.push_back(rec);
    });
    return c;
}

// Does the path agree with the cube (DIMACS literals over arc and vertex
// variables)?
inline bool agrees(const Case& c, const PathRec& p, const std::vector<int>& cube) {
    int m = static_cast<int>(c.g.arcs.size());
    for (int lit : cube) {
        int var = std::abs(lit);
        bool value;
        if (var <= m) {
            value = p.uses[static_cast<size_t>(var - 1)] != 0;
        } else {
            int v = -1;
            for (size_t i = 0; i < c.enc.vertexVar.size(); i++)
                if (c.enc.vertexVar[i] == var) v = static_cast<int>(i);
            value = v == p.source;
        }
        if (value != (lit > 0)) return false;
    }
    return true;
}

inline mpz_class agreeing(const Case& c, const std::vector<int>& cube) {
    mpz_class n = 0;
    for (const PathRec& p : c.paths)
        if (agrees(c, p, cube)) n += 1;
    return n;
}

// The number of "c complete path count N", or a text saying what came instead.
inline std::string completeCount(const std::string& out) {
    const std::string key = "c complete path count ";
    size_t at = out.find(key);
    if (at == std::string::npos) return "(no complete count)";
    size_t end = out.find('\n', at);
    return out.substr(at + key.size(), end - at - key.size());
}

inline std::vector<int> parseLits(const std::string& line) {
    std::vector<int> lits;
    std::string s = line;
    for (char& ch : s)
        if (ch == ',') ch = ' ';
    std::istringstream in(s);
    int x;
    while (in >> x) lits.push_back(x);
    return lits;
}

}  // namespace cubetest

#endif
