// The residual-formula key against a brute force, on encodings that another
// tool could have written (tests/support/ForeignEncoding.h): no plain-path
// declaration, rank or one-hot position variables, shuffled clauses,
// renumbered variables. Random small graphs (directed, undirected as two arcs, parallel
// arcs, self-loops, source = target, length bounds, all-pairs) with and
// without side constraints (forbidden vertex pairs and triples, at most k of
// a vertex set, must-visit, random clauses over arcs). Every instance is
// counted with the default key, with -key=residual under the option sets that
// touch learning, jumps and the cache, and with -key=visited.
//
// QUODREL_DIFF_CASES and QUODREL_DIFF_SEED set the number of cases and the
// first seed; every failure names its seed.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/ForeignEncoding.h"
#include "support/Run.h"

using testsupport::lines;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kDefaultCases = 12;
const bool kSanitized = true;
#else
const int kDefaultCases = 50;
const bool kSanitized = false;
#endif

int envInt(const char* name, int fallback) {
    const char* v = getenv(name);
    return v != nullptr && *v != '\0' ? atoi(v) : fallback;
}

std::string countOf(const std::string& out) {
    for (const std::string& l : lines(out))
        if (l.compare(0, 22, "c complete path count ") == 0) return l.substr(22);
    return "(no complete count)";
}

// One instance of the foreign encoder: the graph, the ends and style, the
// side constraints.
struct Spec {
    Foreign::Graph g;
    Foreign::Settings set;
    Foreign::SideConstraints side;
};

std::string describe(uint64_t seed, const Spec& sp) {
    std::ostringstream os;
    os << "seed " << seed << ": n=" << sp.g.n << " arcs:";
    for (auto& a : sp.g.arcs) os << " " << a.first << ">" << a.second;
    os << (sp.set.allPairs ? " all-pairs" : "") << " s=" << sp.set.source << " t=" << sp.set.target
       << " bound=" << sp.set.maxLen << (sp.set.acyclic == Foreign::Acyclic::OneHot ? " positions" : " ranks")
       << " pairs=" << sp.side.pairs.size() << " triples=" << sp.side.triples.size()
       << " atmost=" << sp.side.atMost.size() << " visit=" << sp.side.visit.size()
       << " arcclauses=" << sp.side.arcClauses.size();
    return os.str();
}

// At most one arc in and out pairwise; cycles refuted by ranks or by one-hot
// positions.
void setStyle(Spec& sp, bool positions, uint64_t shuffleSeed) {
    sp.set.amo = Foreign::Amo::Pairwise;
    sp.set.acyclic = positions ? Foreign::Acyclic::OneHot : Foreign::Acyclic::Ranks;
    sp.set.shuffleSeed = shuffleSeed;
}

Spec randomSpec(uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    Spec sp;
    const int n = 2 + pick(6);
    sp.g.n = n;
    const bool undirected = pick(3) == 0;
    int m = 1 + pick(2 * n + 2);
    for (int e = 0; e < m; e++) {
        int a = pick(n), b = pick(n);
        if (pick(12) == 0) b = a;  // self-loop
        sp.g.arcs.push_back({a, b});
        if (undirected && a != b) sp.g.arcs.push_back({b, a});
        if (pick(8) == 0) sp.g.arcs.push_back({a, b});  // parallel
    }
    sp.set.allPairs = pick(4) == 0;
    sp.set.source = pick(n);
    sp.set.target = pick(7) == 0 ? sp.set.source : pick(n);
    if (pick(3) == 0) sp.set.maxLen = pick(n);
    setStyle(sp, pick(2) == 0, seed);
    if (pick(3) != 0) {
        // Side constraints, some of each kind at random.
        for (int i = pick(3); i > 0; i--) sp.side.pairs.push_back({pick(n), pick(n)});
        for (int i = pick(2); i > 0; i--) sp.side.triples.push_back({pick(n), pick(n), pick(n)});
        if (pick(3) == 0) {
            std::vector<int> set;
            for (int v = 0; v < n; v++)
                if (pick(2) == 0) set.push_back(v);
            sp.side.atMost.push_back({pick(3), set});
        }
        if (pick(5) == 0) sp.side.visit.push_back(pick(n));
        const int na = static_cast<int>(sp.g.arcs.size());
        for (int i = pick(3); i > 0; i--) {
            std::vector<int> c;
            for (int k = 1 + pick(3); k > 0; k--) c.push_back((pick(2) == 0 ? 1 : -1) * (1 + pick(na)));
            sp.side.arcClauses.push_back(c);
        }
    }
    return sp;
}

// Writes the case's formula and map into `dir` as NAME.cnf and NAME.map.
void writeSpec(const TempDir& dir, const Spec& sp, const std::string& name) {
    const Foreign::Formula f = Foreign::encode(sp.g, sp.set, sp.side);
    std::ostringstream cnf, map;
    Foreign::writeCnf(cnf, f, "written by a foreign encoder");
    Foreign::writeMap(map, sp.g, f, sp.set);
    dir.write(name + ".cnf", cnf.str());
    dir.write(name + ".map", map.str());
}

std::string bruteCount(const Spec& sp) {
    return testsupport::bruteForceCount(testsupport::foreignQuery(sp.g, sp.set, sp.side)).get_str();
}

struct OptionSet {
    const char* name;
    std::vector<std::string> args;
    const char* race = nullptr;  // QUODREL_KEY_RACE: a short key race and its winner
};

const std::vector<OptionSet>& optionSets() {
    static const std::vector<OptionSet> sets = {
        {"default", {}},
        {"-key=residual -bj", {"-key=residual", "-bj"}},
        {"-key=residual -bj -bjthd=0.9 -restart -cs=1", {"-key=residual", "-bj", "-bjthd=0.9", "-restart", "-cs=1"}},
        {"-key=residual -no-cc", {"-key=residual", "-no-cc"}},
        {"-key=residual -rmvsatclthd=0 -no-pp_ve", {"-key=residual", "-rmvsatclthd=0", "-no-pp_ve"}},
        {"-key=visited", {"-key=visited"}},
        // The key race of the default run ended after a few states, with
        // either key kept: the run looks states up under both keys, then
        // under one.
        {"-engine=search, race of 6 states won by the visited set", {"-engine=search"}, "6:visited"},
        {"-engine=search -bj, race of 6 states won by the residual key", {"-engine=search", "-bj"}, "6:residual"},
    };
    return sets;
}

// Counts every case under every option set; returns the failures.
std::vector<std::string> runCases(bool withSide) {
    TempDir dir;
    std::vector<std::string> failures;
    int n = envInt("QUODREL_DIFF_CASES", kDefaultCases);
    uint64_t first = static_cast<uint64_t>(envInt("QUODREL_DIFF_SEED", 1));
    int cases = 0;
    for (uint64_t seed = first; cases < n; seed++) {
        const Spec sp = randomSpec(seed);
        if (sp.side.empty() == withSide) continue;
        cases++;
        writeSpec(dir, sp, "f");
        const std::string cnf = dir.file("f.cnf"), map = dir.file("f.map");
        const std::string expected = bruteCount(sp);
        for (const OptionSet& o : optionSets()) {
            std::vector<std::string> a = o.args;
            if (sp.set.allPairs) a.push_back("-allpairs");
            a.push_back(cnf);
            a.push_back(map);
            testsupport::RunEnv env;
            if (o.race != nullptr) env.push_back({"QUODREL_KEY_RACE", o.race});
            auto r = runProgram(QUODREL_BIN, a, testsupport::RunOptions(), env);
            std::string got = countOf(r.out);
            if (r.status != 0 || got != expected)
                failures.push_back(describe(seed, sp) + " [" + o.name + "]: counted " + got + ", expected " + expected +
                                   " (status " + std::to_string(r.status) + ")" + r.err);
        }
    }
    return failures;
}

}  // namespace

TEST(ResidualKeyDifferential, PlainForeignEncodingsMatchTheBruteForce) {
    for (const std::string& f : runCases(false)) ADD_FAILURE() << f;
}

TEST(ResidualKeyDifferential, SideConstrainedForeignEncodingsMatchTheBruteForce) {
    for (const std::string& f : runCases(true)) ADD_FAILURE() << f;
}

// Instances big enough that states recur and the cache answers: a wrong key
// shows up here as a wrong count, not as a missed hit. Grids corner to
// corner, rank and position encodings; side constraints that stay open in
// the residual formula while the arcs do not show them yet (a forbidden
// triple with one vertex visited, at most k of a set with fewer visited).
TEST(ResidualKeyDifferential, GridsWhereTheCacheHits) {
    TempDir dir;
    for (int k = 4; k <= 5; k++)
        for (int variant = 0; variant < 4; variant++) {
            // On the 5 x 5 grid the side-constrained variants, where a key
            // that ignores the residual formula goes wrong (under the
            // sanitizers only the first of them), and the plain ones under
            // the short key races only: their visited-set keys recur, so a
            // wrong visited-set entry shows.
            if (k == 5 && kSanitized && variant != 2) continue;
            const bool racesOnly = k == 5 && variant < 2;
            Spec sp;
            sp.g = Foreign::gridGraph(k);
            const int n = sp.g.n;
            sp.set.source = 0;
            sp.set.target = n - 1;
            setStyle(sp, variant & 1, static_cast<uint64_t>(10 * k + variant));
            if (variant & 1) sp.set.maxLen = n - 2;
            if (variant & 2) {
                std::mt19937_64 rng(static_cast<uint64_t>(k * 7 + variant));
                auto pick = [&](int range) { return static_cast<int>(rng() % static_cast<uint64_t>(range)); };
                for (int i = 0; i < k; i++)
                    sp.side.triples.push_back({1 + pick(n - 2), 1 + pick(n - 2), 1 + pick(n - 2)});
                std::vector<int> half, other;
                for (int v = 1; v + 1 < n; v++) (pick(2) == 0 ? half : other).push_back(v);
                sp.side.atMost.push_back({k - 1, half});
                sp.side.atMost.push_back({k, other});
                sp.side.arcClauses.push_back({-1, -static_cast<int>(sp.g.arcs.size())});
            }
            writeSpec(dir, sp, "g");
            const std::string cnf = dir.file("g.cnf"), map = dir.file("g.map");
            const std::string expected = bruteCount(sp);
            for (const OptionSet& o : optionSets()) {
                if (k == 5 && o.args.size() == 1 && o.args[0] == "-key=visited") continue;  // slow, and not the key under test
                if (racesOnly && o.race == nullptr) continue;
                std::vector<std::string> a = o.args;
                a.push_back(cnf);
                a.push_back(map);
                testsupport::RunEnv env;
                if (o.race != nullptr) env.push_back({"QUODREL_KEY_RACE", o.race});
                auto r = runProgram(QUODREL_BIN, a, testsupport::RunOptions(), env);
                EXPECT_EQ(countOf(r.out), expected) << "grid " << k << " variant " << variant << " [" << o.name << "]";
            }
        }
}
