// Side tables (constraints through auxiliaries, read as tables over arc
// signals): how the clauses are read, and the graph engine's count under
// them against a brute force that checks each table on the finished path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graph/GraphCounter.h"
#include "recognize/SideTables.h"
#include "support/BruteForcePaths.h"
#include "support/GraphEngineRuns.h"
#include "support/Run.h"

using Quodrel::GraphCounter;
using Quodrel::PathProblem;
using Quodrel::SideTable;

namespace {

// ---- reading

// Arcs are variables 1..4 (arcs 0..3); variable 9 is reserved (say, used by
// the declared encoding); the others are auxiliaries.
bool read(const std::vector<std::vector<int>>& clauses, std::vector<SideTable>& tables, std::string& why) {
    const std::map<int, int> arcOf = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    return Quodrel::readSideTables(
        clauses, arcOf, [](int x) { return x == 8; }, tables, why);
}

// Does some assignment of the auxiliaries (every variable but 1..4, and 9)
// satisfy the clauses when arc i is true exactly for the bits of `arcs`?
bool bruteAdmits(const std::vector<std::vector<int>>& clauses, unsigned arcs) {
    std::vector<int> auxs;
    for (const auto& c : clauses)
        for (int l : c)
            if (std::abs(l) > 4 && std::find(auxs.begin(), auxs.end(), std::abs(l)) == auxs.end())
                auxs.push_back(std::abs(l));
    for (unsigned mask = 0; mask < (1u << auxs.size()); mask++) {
        auto value = [&](int x) {
            if (x <= 4) return ((arcs >> (x - 1)) & 1) != 0;
            const size_t i = static_cast<size_t>(std::find(auxs.begin(), auxs.end(), x) - auxs.begin());
            return ((mask >> i) & 1) != 0;
        };
        bool all = true;
        for (const auto& c : clauses) {
            bool sat = false;
            for (int l : c) sat = sat || value(std::abs(l)) == (l > 0);
            all = all && sat;
        }
        if (all) return true;
    }
    return false;
}

bool tablesAdmit(const std::vector<SideTable>& tables, unsigned arcs) {
    for (const SideTable& t : tables) {
        size_t row = 0;
        for (size_t i = 0; i < t.signals.size(); i++)
            for (int a : t.signals[i])
                if ((arcs >> a) & 1) row |= size_t{1} << i;
        if (!t.allow[row]) return false;
    }
    return true;
}

struct ReadCase {
    const char* what;
    std::vector<std::vector<int>> clauses;
    int tables;  // how many tables are read; -1: the clauses are not read
};

// Each case is read, and the tables must admit exactly the arc sets for
// which some assignment of the auxiliaries satisfies the clauses.
TEST(SideTables, ReadTablesAdmitWhatTheClausesAdmit) {
    const ReadCase cases[] = {
        // 5 = arc 0 | arc 1 exactly, 6 >= arc 2 (up only); at most one of 5, 6.
        {"exact and up-only definitions under an at-most-one", {{-1, 5}, {-2, 5}, {-5, 1, 2}, {-3, 6}, {-5, -6}}, 1},
        {"a unit on an up-only signal variable", {{-1, 5}, {-5}}, 1},
        {"a unit that the up bound always allows", {{-1, 5}, {5}}, 0},
        {"a down-only definition under a unit", {{-5, 1, 2}, {5}}, 1},
        {"at least one of two down-only signals", {{-5, 1}, {-6, 2}, {5, 6}}, 1},
        // A sequential counter: at most one of the signals 5, 6, 7 (registers 10, 11).
        {"a sequential at-most-one",
         {{-1, 5}, {-2, 6}, {-3, 7}, {-5, 10}, {-6, 11}, {-10, 11}, {-6, -10}, {-7, -11}},
         1},
        {"two components", {{-1, 5}, {-2, 6}, {-5, -12}, {12}, {-6, -13}, {13}}, 2},
        {"an unsatisfiable component without signals", {{12}, {-12}}, 1},
        {"an unused signal variable", {{-1, 5}, {-5, 1}}, 0},
        // Arcs in other clauses stand for proxies z = a.
        {"a clause with two free auxiliaries and an arc", {{-1, 5, 6}}, 0},
        {"a positive arc beside a positive auxiliary", {{1, 5}, {-5}}, 1},
        {"a negative arc beside a down bound", {{-5, 1, -2}, {5}}, 1},
        {"two down bounds: both stay clauses", {{-5, 1}, {-5, 2}, {5}}, 1},
        {"up and down sets that differ", {{-1, 5}, {-5, 1, 2}, {5}}, 1},
        // quodrel-encode's counter where a vertex has one in-arc uses the arc
        // itself: x1 = arc 0, x2 = 12 = arc 2 | arc 3, 10 = x1 | x2,
        // 11 = x1 & x2, and 11 false.
        {"a counter over an arc and a defined signal",
         {{-1, 10},
          {-3, 12},
          {-4, 12},
          {-12, 3, 4},
          {-12, 10},
          {-10, 1, 12},
          {-12, -1, 11},
          {-11, 12},
          {-11, 1},
          {-11}},
         1},
        {"a reserved variable", {{-1, 9}, {-9}}, -1},
    };
    for (const ReadCase& c : cases) {
        std::vector<SideTable> tables;
        std::string why;
        const bool ok = read(c.clauses, tables, why);
        if (c.tables < 0) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(ok) << c.what << ": " << why;
        EXPECT_EQ(static_cast<int>(tables.size()), c.tables) << c.what;
        for (unsigned arcs = 0; arcs < 16; arcs++)
            EXPECT_EQ(tablesAdmit(tables, arcs), bruteAdmits(c.clauses, arcs)) << c.what << ", arcs " << arcs;
    }
}

// Random clause sets over arcs 1..4 and auxiliaries 5..8, built from the
// forms the reader looks for (up and down bounds) and arbitrary clauses.
TEST(SideTables, RandomClauseSetsAreReadExactly) {
    std::mt19937_64 rng(515);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    int withTables = 0;
    for (int i = 0; i < 3000; i++) {
        std::vector<std::vector<int>> clauses;
        for (int k = 1 + pick(7); k > 0; k--) {
            const int x = 5 + pick(4);
            switch (pick(4)) {
                case 0:
                    clauses.push_back({-(1 + pick(4)), x});
                    break;
                case 1: {
                    std::vector<int> c = {-x};
                    for (int j = 1 + pick(2); j > 0; j--) c.push_back(1 + pick(4));
                    clauses.push_back(c);
                    break;
                }
                default: {
                    std::vector<int> c = {pick(2) ? x : -x};
                    for (int j = pick(3); j > 0; j--) c.push_back((pick(2) ? 1 : -1) * (1 + pick(8)));
                    clauses.push_back(c);
                }
            }
        }
        std::vector<SideTable> tables;
        std::string why;
        ASSERT_TRUE(read(clauses, tables, why)) << why;
        withTables += !tables.empty();
        for (unsigned arcs = 0; arcs < 16; arcs++)
            ASSERT_EQ(tablesAdmit(tables, arcs), bruteAdmits(clauses, arcs)) << "case " << i << ", arcs " << arcs;
    }
    EXPECT_GT(withTables, 1000);
}

TEST(SideTables, TooManySignalsAreNotRead) {
    // At least one of 15 down-only signals over arc 0: 15 signal variables.
    std::vector<std::vector<int>> clauses, atLeastOne(1);
    for (int i = 0; i < 15; i++) {
        clauses.push_back({-(20 + i), 1});
        atLeastOne[0].push_back(20 + i);
    }
    clauses.push_back(atLeastOne[0]);
    std::vector<SideTable> tables;
    std::string why;
    EXPECT_FALSE(read(clauses, tables, why));
    EXPECT_NE(why.find("15 signals"), std::string::npos) << why;
    clauses.pop_back();
    atLeastOne[0].resize(14);
    clauses.resize(14);
    clauses.push_back(atLeastOne[0]);
    EXPECT_TRUE(read(clauses, tables, why)) << why;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].allow.size(), 1u << 14);
}

// ---- the engine's count

#if defined(__SANITIZE_ADDRESS__)
const int kCases = 300;
#else
const int kCases = 3000;
#endif

mpz_class bruteCount(const PathProblem& p) { return testsupport::bruteForceCount(testsupport::pathQueryOf(p)); }

struct Case {
    PathProblem p;
    std::string describe;
};

// Random multigraphs with one to three tables: signals that are a vertex's
// in-arcs (as "v is visited" reads) or random arc sets that may overlap, and
// what the table allows: at most / at least / exactly k of them, a random
// set of counts, or a random table; sometimes clauses over arcs beside them,
// a length bound, a forced first arc and removed arcs.
Case randomCase(std::mt19937_64& rng, int index) {
    Case c;
    PathProblem& p = c.p;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    const int n = 3 + pick(8);
    p.nVertices = n;
    const bool undirected = pick(2) == 0;
    const int edges = n + pick(2 * n + 2);
    for (int i = 0; i < edges; i++) {
        int u = pick(n), v = pick(n);
        if (u == v && pick(4) != 0) v = (v + 1) % n;
        p.arcFrom.push_back(u), p.arcTo.push_back(v);
        if (undirected) p.arcFrom.push_back(v), p.arcTo.push_back(u);
        if (pick(8) == 0) p.arcFrom.push_back(u), p.arcTo.push_back(v);
    }
    const int m = static_cast<int>(p.arcFrom.size());
    p.source = pick(n);
    p.target = pick(6) == 0 ? p.source : pick(n);
    p.maxLen = pick(3) == 0 ? 1 + pick(n) : n + 1;
    if (pick(5) == 0) {
        p.arcRemoved.assign(p.arcFrom.size(), 0);
        for (int a = 0; a < m; a++) p.arcRemoved[static_cast<size_t>(a)] = pick(6) == 0;
        p.prefixStart = p.source;
        for (int a = 0; a < m; a++)
            if (p.arcFrom[static_cast<size_t>(a)] == p.source && !p.arcRemoved[static_cast<size_t>(a)] &&
                p.arcTo[static_cast<size_t>(a)] != p.source && pick(2) == 0) {
                p.prefixArcs.push_back(a);
                break;
            }
    }
    std::string kinds;
    for (int k = 1 + pick(2); k > 0; k--) {
        SideTable t;
        const int signals = 1 + pick(5);
        const bool visited = pick(2) == 0;
        for (int i = 0; i < signals; i++) {
            std::vector<int> sig;
            if (visited) {
                const int v = pick(n);
                for (int a = 0; a < m; a++)
                    if (p.arcTo[static_cast<size_t>(a)] == v) sig.push_back(a);
            } else {
                for (int j = 1 + pick(3); j > 0; j--) sig.push_back(pick(m));
                std::sort(sig.begin(), sig.end());
                sig.erase(std::unique(sig.begin(), sig.end()), sig.end());
            }
            t.signals.push_back(sig);
        }
        const size_t rows = size_t{1} << signals;
        t.allow.assign(rows, 0);
        const int kind = pick(5), most = pick(kind == 0 ? signals : (signals + 1) / 2 + 1);
        const uint32_t counts = static_cast<uint32_t>(rng());
        for (size_t row = 0; row < rows; row++) {
            const int on = __builtin_popcountll(row);
            t.allow[row] = kind == 0   ? on <= most
                           : kind == 1 ? on >= most
                           : kind == 2 ? on == most
                           : kind == 3 ? (counts >> on) & 1
                                       : pick(4) != 0;
        }
        kinds += std::string(visited ? " visited" : " arcsets") + "/" + std::to_string(signals) + "/" +
                 (kind == 0   ? "at-most-"
                  : kind == 1 ? "at-least-"
                  : kind == 2 ? "exactly-"
                  : kind == 3 ? "counts"
                              : "random") +
                 (kind < 3 ? std::to_string(most) : "");
        p.sideTables.push_back(t);
    }
    if (pick(3) == 0)
        for (int j = 1 + pick(3); j > 0; j--) {
            std::vector<int> clause;
            for (int l = 1 + pick(3); l > 0; l--) clause.push_back((pick(4) ? -1 : 1) * (1 + pick(m)));
            p.sideClauses.push_back(clause);
            kinds += " clause";
        }
    c.describe = "case " + std::to_string(index) + ": n=" + std::to_string(n) + " arcs=" + std::to_string(m) +
                 (undirected ? " undirected" : " directed") + " s=" + std::to_string(p.source) +
                 " t=" + std::to_string(p.target) + " maxLen=" + std::to_string(p.maxLen) +
                 " prefix=" + std::to_string(p.prefixArcs.size()) + kinds;
    return c;
}

using Setting = testsupport::GraphCacheSetting;
const auto& kSettings = testsupport::kGraphCacheSettings;

mpz_class engineCount(const PathProblem& p, const Setting& s, bool wrongKey = false) {
    return testsupport::graphEngineCount(p, s, [&](GraphCounter& g) { g.keyIgnoresOpenSignals = wrongKey; });
}

}  // namespace

TEST(GraphSideTables, RandomTablesMatchBruteForce) {
    std::mt19937_64 rng(20261216);
    int nonzero = 0;
    for (int i = 0; i < kCases; i++) {
        Case c = randomCase(rng, i);
        const mpz_class expected = bruteCount(c.p);
        nonzero += expected > 1;
        for (const Setting& s : kSettings)
            ASSERT_EQ(engineCount(c.p, s), expected) << c.describe << " (" << s.name << ")";
    }
    EXPECT_GT(nonzero, kCases / 5);  // the tables leave paths to count
}

// A table with signals made true by different arcs and still open: the
// key must say which signals are still open, not only how many more the
// table allows; the random comparison must notice a key that forgets it.
TEST(GraphSideTables, AKeyWithoutTheOpenSignalsIsCaught) {
    std::mt19937_64 rng(12);
    int wrong = 0;
    for (int i = 0; i < 2000 && wrong == 0; i++) {
        Case c = randomCase(rng, i);
        if (engineCount(c.p, kSettings[0], true) != bruteCount(c.p)) wrong++;
    }
    EXPECT_GT(wrong, 0);
}

// ---- from the files to the engine

namespace {

std::string lineWith(const std::string& out, const std::string& prefix) {
    for (const std::string& l : testsupport::lines(out))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return "";
}

}  // namespace

// A 5 x 5 grid from quodrel-encode with side clauses through auxiliaries of
// their own: at most 2 of 6 vertices through a sequential counter goes to the
// graph engine as a table; "at least one of 15 vertices" through 15 bounded
// auxiliaries is past the signal limit and keeps the residual key, with the
// reason on the key line. Each counts as the visited-set key does.
TEST(SideTables, TheDriverTakesATableAndSaysWhyNot) {
    testsupport::TempDir dir;
    std::string edges;
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++) {
            const int v = 5 * r + c + 1;
            if (c < 4) edges += std::to_string(v) + " " + std::to_string(v + 1) + "\n";
            if (r < 4) edges += std::to_string(v) + " " + std::to_string(v + 5) + "\n";
        }
    const std::string list = dir.write("grid.txt", edges);
    auto enc = testsupport::runProgram(std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode",
                                       {"-undirected", "-source=1", "-target=25", list, dir.file("g")});
    ASSERT_EQ(enc.status, 0) << enc.err;
    const std::string cnf = testsupport::readFile(dir.file("g.cnf"));
    const std::string map = dir.file("g.map");
    int nVars = 0, nClauses = 0;
    std::string body;
    for (const std::string& l : testsupport::lines(cnf)) {
        if (l.compare(0, 6, "p cnf ") == 0)
            sscanf(l.c_str() + 6, "%d %d", &nVars, &nClauses);
        else
            body += l + "\n";
    }
    // Arc variables into vertex v (1-based), from the map's arc lines.
    std::vector<std::vector<int>> into(26);
    for (const std::string& l : testsupport::lines(testsupport::readFile(map))) {
        int var, from, to;
        if (l.empty() || l[0] == 'c' || l[0] == 'p' || l[0] == 't' || l[0] == 'l') continue;
        if (sscanf(l.c_str(), "%d %d %d", &var, &from, &to) == 3) into[static_cast<size_t>(to)].push_back(var);
    }
    struct Side {
        const char* what;
        std::vector<int> vertices;
        bool counter;  // at most 2 through a counter; else at least one
        const char* keyLine;
    };
    const Side sides[] = {
        {"at most 2 of 6", {7, 8, 9, 12, 13, 14}, true, "c o cache key: graph ("},
        {"at least one of 15", {2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 14, 15, 17, 18, 19}, false, "ties 15 signals"},
    };
    for (const Side& sd : sides) {
        std::vector<std::vector<int>> side;
        int fresh = nVars;
        std::vector<int> x;
        for (int v : sd.vertices) {
            const int xv = ++fresh;
            x.push_back(xv);
            if (sd.counter) {
                for (int a : into[static_cast<size_t>(v)]) side.push_back({-a, xv});
            } else {
                std::vector<int> c = {-xv};
                c.insert(c.end(), into[static_cast<size_t>(v)].begin(), into[static_cast<size_t>(v)].end());
                side.push_back(c);
            }
        }
        if (sd.counter) {  // r1 = "at least 1 so far", r2 = "at least 2 so far"
            int r1 = 0, r2 = 0;
            for (size_t i = 0; i < x.size(); i++) {
                const int n1 = ++fresh, n2 = ++fresh;
                side.push_back({-x[i], n1});
                if (r1) side.push_back({-r1, n1}), side.push_back({-r2, n2}), side.push_back({-x[i], -r1, n2});
                if (r2) side.push_back({-x[i], -r2});
                r1 = n1, r2 = n2;
            }
        } else {
            side.push_back(x);
        }
        std::string text = "p cnf " + std::to_string(fresh) + " " +
                           std::to_string(nClauses + static_cast<int>(side.size())) + "\n" + body;
        for (const auto& c : side) {
            for (int l : c) text += std::to_string(l) + " ";
            text += "0\n";
        }
        const std::string path = dir.write("s.cnf", text);
        auto def = testsupport::runProgram(QUODREL_BIN, {path, map});
        auto vis = testsupport::runProgram(QUODREL_BIN, {"-key=visited", path, map});
        ASSERT_EQ(def.status, 0) << sd.what << def.err;
        const std::string count = lineWith(def.out, "c complete path count ");
        EXPECT_FALSE(count.empty()) << sd.what;
        EXPECT_EQ(count, lineWith(vis.out, "c complete path count ")) << sd.what;
        EXPECT_NE(lineWith(def.out, "c o cache key: ").find(sd.keyLine), std::string::npos)
            << sd.what << ": " << lineWith(def.out, "c o cache key: ");
    }
}
