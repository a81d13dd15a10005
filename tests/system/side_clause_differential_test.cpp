// Side constraints on every kind of instance, against a brute force.
//
// Random small graphs (directed and undirected, parallel arcs, self-loops,
// source = target, length bounds, all-pairs mode) are encoded by
// quodrel-encode, with or without the plain-path declaration, and random
// side clauses are appended: forbidden arc pairs, must-use and must-visit,
// at-most-one of a set, "a or b", definitions y <-> (a or b) of fresh
// auxiliaries with y constrained, at most k of a vertex class through a
// sequential counter, and at least one of a few vertices through bounded
// auxiliaries; now and then a side clause is split through a fresh
// auxiliary and a fresh auxiliary's polarity flipped, as another tool might
// write the same constraints. Each instance is counted under the main
// option sets and compared with a brute force that enumerates the simple
// paths and checks the side clauses (a path counts if some assignment of the
// fresh auxiliaries satisfies them).
//
// QUODREL_DIFF_CASES and QUODREL_DIFF_SEED set the number of cases and the
// first seed (tools/differential.sh runs many); every failure names its seed.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/Run.h"

using testsupport::lines;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";

#if defined(__SANITIZE_ADDRESS__)
const int kDefaultCases = 12;
#else
const int kDefaultCases = 60;
#endif

int envInt(const char* name, int fallback) {
    const char* v = getenv(name);
    return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

struct Case {
    uint64_t seed = 0;
    int n = 0;
    std::vector<std::pair<int, int>> edges;  // 1-based, as written to the edge list
    bool undirected = false, allPairs = false, declared = true;
    int s = 1, t = 1, maxLen = 0;
    std::vector<std::vector<int>> side;  // DIMACS literals; arcs and vertex variables as the map gives them
    int freshVars = 0;                   // auxiliaries after the encoding's variables
    std::string why;                     // the side clauses in words
    bool fixesSourceOrArc = false;       // all-pairs with a unit side clause
};

// The map as quodrel reads it.
struct Map {
    int n = 0;
    std::vector<int> var, from, to;  // 0-based vertices
    std::vector<int> vertexVar;      // all-pairs: per vertex, 1-based
    int s = 0, t = 0, maxLen = 0;
    std::string declaration;
};

Map readMap(const std::string& text) {
    Map g;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string first;
        ls >> first;
        if (first.empty()) continue;
        if (first == "c") {
            if (line.find("quodrel-plain-path") != std::string::npos) g.declaration = line;
            continue;
        }
        if (first == "p") {
            std::string kind;
            int m;
            ls >> kind >> g.n >> m;
            g.vertexVar.assign(static_cast<size_t>(g.n), 0);
        } else if (first == "t") {
            ls >> g.s >> g.t;
            g.s--, g.t--;
        } else if (first == "l") {
            ls >> g.maxLen;
        } else if (first == "s") {
            int x, v;
            ls >> x >> v;
            g.vertexVar[static_cast<size_t>(v - 1)] = x;
        } else {
            int a, b;
            ls >> a >> b;
            g.var.push_back(std::stoi(first));
            g.from.push_back(a - 1);
            g.to.push_back(b - 1);
        }
    }
    return g;
}

// Simple paths of the mode; for each, the true graph variables (1-based).
mpz_class brute(const Map& g, bool allPairs, const std::vector<std::vector<int>>& side, int firstFresh, int nFresh) {
    mpz_class count = 0;
    std::vector<char> on(static_cast<size_t>(g.n), 0);
    std::vector<char> val;  // per variable: true
    int maxVar = firstFresh + nFresh;
    val.assign(static_cast<size_t>(maxVar + 1), 0);
    auto check = [&]() {
        for (int mask = 0; mask < (1 << nFresh); mask++) {
            for (int k = 0; k < nFresh; k++) val[static_cast<size_t>(firstFresh + k)] = (mask >> k) & 1;
            bool all = true;
            for (const auto& c : side) {
                bool sat = false;
                for (int l : c) {
                    int x = l > 0 ? l : -l;
                    bool v = x < static_cast<int>(val.size()) && val[static_cast<size_t>(x)];
                    if ((l > 0) == v) {
                        sat = true;
                        break;
                    }
                }
                if (!sat) {
                    all = false;
                    break;
                }
            }
            if (all) return true;
        }
        return false;
    };
    int bound = g.maxLen;
    std::function<void(int, int, int)> go = [&](int v, int len, int target) {
        if (target < 0 || v == target) {
            if (check()) count += 1;
            if (target >= 0) return;
        }
        if (len == bound) return;
        for (size_t a = 0; a < g.from.size(); a++) {
            int w = g.to[a];
            if (g.from[a] != v || on[static_cast<size_t>(w)]) continue;
            on[static_cast<size_t>(w)] = 1;
            val[static_cast<size_t>(g.var[a])] = 1;
            go(w, len + 1, target);
            val[static_cast<size_t>(g.var[a])] = 0;
            on[static_cast<size_t>(w)] = 0;
        }
    };
    if (allPairs) {
        for (int s = 0; s < g.n; s++) {
            on[static_cast<size_t>(s)] = 1;
            val[static_cast<size_t>(g.vertexVar[static_cast<size_t>(s)])] = 1;
            go(s, 0, -1);
            val[static_cast<size_t>(g.vertexVar[static_cast<size_t>(s)])] = 0;
            on[static_cast<size_t>(s)] = 0;
        }
    } else {
        on[static_cast<size_t>(g.s)] = 1;
        go(g.s, 0, g.t);
    }
    return count;
}

std::string countOf(const std::string& out) {
    for (const std::string& l : lines(out))
        if (l.compare(0, 22, "c complete path count ") == 0) return l.substr(22);
    return "(no complete count)";
}

// Random side clauses over the encoded map.
void addSideClauses(Case& c, const Map& g, int nVars, std::mt19937_64& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    int m = static_cast<int>(g.var.size());
    auto arc = [&]() { return g.var[static_cast<size_t>(pick(m))]; };
    auto inArcs = [&](int v) {
        std::vector<int> r;
        for (int a = 0; a < m; a++)
            if (g.to[static_cast<size_t>(a)] == v) r.push_back(g.var[static_cast<size_t>(a)]);
        return r;
    };
    int kinds = 1 + pick(3);
    std::ostringstream why;
    for (int k = 0; k < kinds && m > 0; k++) {
        int kind = pick(10);
        if (kind == 7 && !c.allPairs) kind = 9;
        switch (kind) {
            case 0: {  // forbidden pair of arcs
                int a = arc(), b = arc();
                c.side.push_back({-a, -b});
                why << " not(" << a << "&" << b << ")";
                break;
            }
            case 1: {  // must use one of two arcs
                int a = arc(), b = arc();
                c.side.push_back({a, b});
                why << " " << a << "|" << b;
                break;
            }
            case 2: {  // must visit a vertex (one of its in-arcs)
                int v = pick(g.n);
                std::vector<int> in = inArcs(v);
                if (c.allPairs) in.push_back(g.vertexVar[static_cast<size_t>(v)]);
                if (!c.allPairs && v == g.s) break;
                c.side.push_back(in);
                why << " visit" << v + 1;
                break;
            }
            case 3: {  // at most one of a set of arcs
                int size = 2 + pick(3);
                std::vector<int> set;
                for (int i = 0; i < size; i++) set.push_back(arc());
                for (size_t i = 0; i < set.size(); i++)
                    for (size_t j = i + 1; j < set.size(); j++)
                        if (set[i] != set[j]) c.side.push_back({-set[i], -set[j]});
                why << " amo" << size;
                break;
            }
            case 4: {  // y <-> (a or b), y constrained against a third arc or fixed
                int y = nVars + ++c.freshVars;
                int a = arc(), b = arc(), d = arc();
                c.side.push_back({-y, a, b});
                c.side.push_back({y, -a});
                c.side.push_back({y, -b});
                if (pick(2) == 0) {
                    c.side.push_back({-y, -d});
                    why << " y" << y << "=" << a << "|" << b << ",not(y&" << d << ")";
                } else {
                    c.side.push_back({pick(2) == 0 ? y : -y});
                    why << " y" << y << "=" << a << "|" << b << " fixed";
                }
                break;
            }
            case 5: {  // a unit on an arc
                int a = arc();
                int l = pick(2) == 0 ? a : -a;
                c.side.push_back({l});
                why << " unit" << l;
                if (c.allPairs && l > 0) c.fixesSourceOrArc = true;
                break;
            }
            case 6: {  // an auxiliary that implies a must-use
                int y = nVars + ++c.freshVars;
                c.side.push_back({-y, arc()});
                c.side.push_back({y, arc()});
                why << " y" << y << "-split";
                break;
            }
            case 8: {  // at most k of a vertex class, a sequential counter over "v is visited"
                const int size = 2 + pick(3), most = 1 + pick(2);
                if (c.freshVars + size + (size - 1) * most > 12) break;
                const bool exact = pick(2) == 0;  // x_v = (in-arcs), or only x_v >= each in-arc
                std::vector<int> x;
                for (int i = 0; i < size; i++) {
                    const int v = pick(g.n), xv = nVars + ++c.freshVars;
                    x.push_back(xv);
                    std::vector<int> in = inArcs(v);
                    for (int a : in) c.side.push_back({-a, xv});
                    if (exact) {
                        in.insert(in.begin(), -xv);
                        c.side.push_back(in);
                    }
                }
                std::vector<std::vector<int>> r(static_cast<size_t>(size - 1),
                                                std::vector<int>(static_cast<size_t>(most)));
                for (auto& row : r)
                    for (int& v : row) v = nVars + ++c.freshVars;
                for (int i = 0; i + 1 < size; i++) {
                    const size_t ui = static_cast<size_t>(i);
                    c.side.push_back({-x[ui], r[ui][0]});
                    for (int j = 0; j < most; j++) {
                        const size_t uj = static_cast<size_t>(j);
                        if (i == 0 && j > 0) c.side.push_back({-r[ui][uj]});
                        if (i > 0) c.side.push_back({-r[ui - 1][uj], r[ui][uj]});
                        if (i > 0 && j > 0) c.side.push_back({-x[ui], -r[ui - 1][uj - 1], r[ui][uj]});
                    }
                    if (i > 0) c.side.push_back({-x[ui], -r[ui - 1][static_cast<size_t>(most - 1)]});
                }
                c.side.push_back({-x.back(), -r.back()[static_cast<size_t>(most - 1)]});
                why << " at-most-" << most << "-of-" << size << (exact ? "(exact)" : "(up)");
                break;
            }
            case 9: {  // at least one of a few vertices, through x_v <= (in-arcs of v)
                const int size = 2 + pick(2);
                if (c.freshVars + size > 12) break;
                std::vector<int> atLeast;
                for (int i = 0; i < size; i++) {
                    const int v = pick(g.n), xv = nVars + ++c.freshVars;
                    std::vector<int> in = inArcs(v);
                    in.insert(in.begin(), -xv);
                    c.side.push_back(in);
                    atLeast.push_back(xv);
                }
                c.side.push_back(atLeast);
                why << " at-least-one-of-" << size;
                break;
            }
            case 7: {  // all-pairs: a source vertex excluded or fixed
                int v = pick(g.n);
                int x = g.vertexVar[static_cast<size_t>(v)];
                int l = pick(3) == 0 ? x : -x;
                c.side.push_back({l});
                why << " source" << (l > 0 ? "=" : "!=") << v + 1;
                if (l > 0) c.fixesSourceOrArc = true;
                break;
            }
        }
    }
    // Now and then disguised the way another tool might write the same
    // constraints: a side clause split in two through a fresh auxiliary
    // (A or e, -e or B), and a fresh auxiliary with its polarity flipped in
    // every side clause. Neither changes which paths count. The draws come
    // from a stream of their own, so the other draws of a seed are the
    // same as without them.
    std::mt19937_64 drng(c.seed * 0x9e3779b97f4a7c15ull + 11);
    if (drng() % 3 == 0 && !c.side.empty() && c.freshVars < 12) {
        std::vector<int>& cl = c.side[static_cast<size_t>(drng() % c.side.size())];
        if (cl.size() >= 2) {
            const int e = nVars + ++c.freshVars;
            const size_t cut = 1 + static_cast<size_t>(drng() % (cl.size() - 1));
            std::vector<int> rest(cl.begin() + static_cast<long>(cut), cl.end());
            cl.resize(cut);
            cl.push_back(e);
            rest.push_back(-e);
            c.side.push_back(rest);
            why << " split-by-y" << e;
        }
    }
    if (c.freshVars > 0 && drng() % 3 == 0) {
        const int y = nVars + 1 + static_cast<int>(drng() % static_cast<uint64_t>(c.freshVars));
        for (std::vector<int>& cl : c.side)
            for (int& l : cl)
                if (l == y || l == -y) l = -l;
        why << " flipped-y" << y;
    }
    c.why = why.str();
}

std::string describe(const Case& c) {
    std::ostringstream os;
    os << "seed " << c.seed << ": n=" << c.n << (c.undirected ? " undirected" : " directed")
       << (c.allPairs ? " all-pairs" : "") << " s=" << c.s << " t=" << c.t << " maxlen=" << c.maxLen
       << (c.declared ? " declared" : " undeclared") << " edges:";
    for (auto& e : c.edges) os << " " << e.first << "-" << e.second;
    os << " side:" << c.why;
    return os.str();
}

struct Outcome {
    int cases = 0, runs = 0, wrong = 0, fixedSourceCases = 0, fixedSourceWrong = 0;
    std::vector<std::string> failures, fixedSourceFailures;
};

// Splits the instance into `parts` cubes with quodrel-split, counts each
// cube with quodrel and sums the runs with quodrel-sum: the total, or what
// went wrong.
std::string splitAndSum(const TempDir& dir, const std::string& cnf, const std::string& map, bool allPairs, int parts) {
    const std::string tools = QUODREL_TOOLS_DIR;
    std::vector<std::string> a = {"-parts=" + std::to_string(parts)};
    if (allPairs) a.push_back("-allpairs");
    a.push_back(cnf);
    a.push_back(map);
    a.push_back(dir.file("cubes.txt"));
    auto split = runProgram(tools + "/quodrel-split", a);
    if (split.status != 0) return "(split failed: " + split.err + ")";
    size_t n = lines(readFile(dir.file("cubes.txt"))).size();
    if (n == 0) n = 1;  // the empty cube alone, a blank line
    std::vector<std::string> sumArgs = {dir.file("cubes.txt")};
    for (size_t i = 1; i <= n; i++) {
        std::vector<std::string> q = {"-cubes=" + dir.file("cubes.txt"), "-cube-index=" + std::to_string(i)};
        if (allPairs) q.push_back("-allpairs");
        q.push_back(cnf);
        q.push_back(map);
        auto r = runProgram(QUODREL_BIN, q);
        sumArgs.push_back(dir.write("part" + std::to_string(i) + ".out", r.out));
    }
    auto sum = runProgram(tools + "/quodrel-sum", sumArgs);
    for (const std::string& l : lines(sum.out))
        if (l.compare(0, 22, "c complete path count ") == 0) return l.substr(22);
    return "(no complete sum: " + sum.out + sum.err + ")";
}

// One case: generate, encode, brute-force, count under every option set.
void runCase(uint64_t seed, const TempDir& dir, Outcome& out, bool onlyFixedSource) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    Case c;
    c.seed = seed;
    c.n = 2 + pick(6);
    int m = pick(2 * c.n + 2);
    std::ostringstream el;
    for (int e = 0; e < m; e++) {
        int a = 1 + pick(c.n), b = 1 + pick(c.n);
        if (pick(10) == 0) b = a;  // self-loop
        c.edges.push_back({a, b});
        if (pick(6) == 0) c.edges.push_back({a, b});  // parallel
    }
    c.edges.push_back({c.n, c.n});  // a self-loop makes n the highest vertex
    for (auto& e : c.edges) el << e.first << " " << e.second << "\n";
    c.undirected = pick(2) == 0;
    c.allPairs = pick(3) == 0;
    c.declared = pick(2) == 0;
    c.s = 1 + pick(c.n);
    c.t = pick(6) == 0 ? c.s : 1 + pick(c.n);
    c.maxLen = pick(3) == 0 ? 1 + pick(c.n) : 0;
    std::string list = dir.write("g.txt", el.str());
    std::vector<std::string> args;
    if (c.undirected) args.push_back("-undirected");
    if (c.allPairs) {
        args.push_back("-allpairs");
    } else {
        args.push_back("-source=" + std::to_string(c.s));
        args.push_back("-target=" + std::to_string(c.t));
    }
    if (c.maxLen > 0) args.push_back("-maxlen=" + std::to_string(c.maxLen));
    args.push_back(list);
    args.push_back(dir.file("g"));
    auto enc = runProgram(kEncode, args);
    ASSERT_EQ(enc.status, 0) << describe(c) << enc.err;
    std::string mapText = readFile(dir.file("g.map"));
    Map g = readMap(mapText);
    std::string cnfText = readFile(dir.file("g.cnf"));
    int nVars = 0, nClauses = 0;
    std::ostringstream body;
    for (const std::string& l : lines(cnfText)) {
        if (l.compare(0, 6, "p cnf ") == 0) {
            std::istringstream h(l.substr(6));
            h >> nVars >> nClauses;
        } else {
            body << l << "\n";
        }
    }
    addSideClauses(c, g, nVars, rng);
    if (onlyFixedSource != c.fixesSourceOrArc) return;
    std::ostringstream cnf;
    cnf << "p cnf " << nVars + c.freshVars << " " << nClauses + static_cast<int>(c.side.size()) << "\n" << body.str();
    for (auto& cl : c.side) {
        for (int l : cl) cnf << l << " ";
        cnf << "0\n";
    }
    std::string cnfPath = dir.write("c.cnf", cnf.str());
    if (!c.declared) mapText.erase(mapText.find(g.declaration), g.declaration.size() + 1);
    std::string mapPath = dir.write("c.map", mapText);
    mpz_class expected = brute(g, c.allPairs, c.side, nVars + 1, c.freshVars);

    out.cases++;
    if (c.fixesSourceOrArc) out.fixedSourceCases++;
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"-key=visited"}, {"-engine=graph"}, {"-bj"}, {"-no-cc"}, {"-cs=1", "-restart", "-bj", "-bjthd=0.9"}};
    bool caseWrong = false;
    for (const auto& opts : optionSets) {
        std::vector<std::string> a = opts;
        if (c.allPairs) a.push_back("-allpairs");
        a.push_back(cnfPath);
        a.push_back(mapPath);
        auto r = runProgram(QUODREL_BIN, a);
        out.runs++;
        std::string got = countOf(r.out);
        if (r.status != 0 || got != expected.get_str()) {
            std::ostringstream f;
            f << describe(c) << " options";
            for (auto& o : opts) f << " " << o;
            f << ": counted " << got << ", expected " << expected.get_str() << " (status " << r.status << ")";
            (c.fixesSourceOrArc ? out.fixedSourceFailures : out.failures).push_back(f.str());
            caseWrong = true;
        }
    }
    // Every third case is also split into parts, each part counted on its
    // own and the parts summed.
    if (seed % 3 == 0) {
        std::string got = splitAndSum(dir, cnfPath, mapPath, c.allPairs, 1 + static_cast<int>(seed % 5));
        out.runs++;
        if (got != expected.get_str()) {
            (c.fixesSourceOrArc ? out.fixedSourceFailures : out.failures)
                .push_back(describe(c) + " split and summed: " + got + ", expected " + expected.get_str());
            caseWrong = true;
        }
    }
    if (caseWrong) (c.fixesSourceOrArc ? out.fixedSourceWrong : out.wrong)++;
}

Outcome runCases(bool onlyFixedSource) {
    TempDir dir;
    Outcome out;
    int n = envInt("QUODREL_DIFF_CASES", kDefaultCases);
    uint64_t first = static_cast<uint64_t>(envInt("QUODREL_DIFF_SEED", 1));
    for (int i = 0; i < n; i++) runCase(first + static_cast<uint64_t>(i), dir, out, onlyFixedSource);
    printf("side-clause differential: %d cases, %d runs, %d cases with a wrong count\n", out.cases, out.runs,
           onlyFixedSource ? out.fixedSourceWrong : out.wrong);
    return out;
}

}  // namespace

TEST(SideClauseDifferential, CountsMatchTheBruteForceUnderEveryOptionSet) {
    Outcome out = runCases(false);
    for (const std::string& f : out.failures) ADD_FAILURE() << f;
    EXPECT_EQ(out.wrong, 0);
}

// All-pairs instances whose side clauses fix a source vertex or an arc true:
// simplification turns them into single-source instances, which the key
// choice must count with the source and every side clause.
TEST(SideClauseDifferential, AllPairsWithAFixedSourceOrArc) {
    Outcome out = runCases(true);
    for (const std::string& f : out.fixedSourceFailures) ADD_FAILURE() << f;
    EXPECT_EQ(out.fixedSourceWrong, 0);
}
