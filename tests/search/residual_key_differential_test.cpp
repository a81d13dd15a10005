// The residual-formula key against a brute force, on encodings that another
// tool could have written (tests/support/ForeignCnf.h): no plain-path
// declaration, rank or position variables, shuffled clauses, renumbered
// variables. Random small graphs (directed, undirected as two arcs, parallel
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

#include "support/ForeignCnf.h"
#include "support/Run.h"

using testsupport::encodeForeign;
using testsupport::ForeignGraph;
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

std::string describe(uint64_t seed, const ForeignGraph& sp) {
    std::ostringstream os;
    os << "seed " << seed << ": n=" << sp.n << " arcs:";
    for (auto& a : sp.arcs) os << " " << a.first << ">" << a.second;
    os << (sp.allPairs ? " all-pairs" : "") << " s=" << sp.s << " t=" << sp.t << " bound=" << sp.bound
       << (sp.positions ? " positions" : " ranks") << " pairs=" << sp.forbidPairs.size()
       << " triples=" << sp.forbidTriples.size() << " atmost=" << sp.atMost.size()
       << " visit=" << sp.mustVisit.size() << " arcclauses=" << sp.arcClauses.size();
    return os.str();
}

ForeignGraph randomSpec(uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    ForeignGraph sp;
    sp.shuffleSeed = seed;
    sp.n = 2 + pick(6);
    const bool undirected = pick(3) == 0;
    int m = 1 + pick(2 * sp.n + 2);
    for (int e = 0; e < m; e++) {
        int a = pick(sp.n), b = pick(sp.n);
        if (pick(12) == 0) b = a;  // self-loop
        sp.arcs.push_back({a, b});
        if (undirected && a != b) sp.arcs.push_back({b, a});
        if (pick(8) == 0) sp.arcs.push_back({a, b});  // parallel
    }
    sp.allPairs = pick(4) == 0;
    sp.s = pick(sp.n);
    sp.t = pick(7) == 0 ? sp.s : pick(sp.n);
    if (pick(3) == 0) sp.bound = pick(sp.n);
    sp.positions = pick(2) == 0;
    if (pick(3) != 0) {
        // Side constraints, some of each kind at random.
        for (int i = pick(3); i > 0; i--) sp.forbidPairs.push_back({pick(sp.n), pick(sp.n)});
        for (int i = pick(2); i > 0; i--) sp.forbidTriples.push_back({pick(sp.n), pick(sp.n), pick(sp.n)});
        if (pick(3) == 0) {
            std::vector<int> set;
            for (int v = 0; v < sp.n; v++)
                if (pick(2) == 0) set.push_back(v);
            sp.atMost.push_back({pick(3), set});
        }
        if (pick(5) == 0) sp.mustVisit.push_back(pick(sp.n));
        const int na = static_cast<int>(sp.arcs.size());
        for (int i = pick(3); i > 0; i--) {
            std::vector<int> c;
            for (int k = 1 + pick(3); k > 0; k--) c.push_back((pick(2) == 0 ? 1 : -1) * (1 + pick(na)));
            sp.arcClauses.push_back(c);
        }
    }
    return sp;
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
        ForeignGraph sp = randomSpec(seed);
        bool hasSide = !sp.forbidPairs.empty() || !sp.forbidTriples.empty() || !sp.atMost.empty() ||
                       !sp.mustVisit.empty() || !sp.arcClauses.empty();
        if (hasSide != withSide) continue;
        cases++;
        testsupport::ForeignCnf f = encodeForeign(sp);
        std::string cnf = dir.write("f.cnf", f.cnf), map = dir.write("f.map", f.map);
        const std::string expected = testsupport::foreignBrute(sp).get_str();
        for (const OptionSet& o : optionSets()) {
            std::vector<std::string> a = o.args;
            if (sp.allPairs) a.push_back("-allpairs");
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
            ForeignGraph sp;
            sp.n = k * k;
            for (int r = 0; r < k; r++)
                for (int c = 0; c < k; c++) {
                    int v = r * k + c;
                    if (c + 1 < k) sp.arcs.push_back({v, v + 1}), sp.arcs.push_back({v + 1, v});
                    if (r + 1 < k) sp.arcs.push_back({v, v + k}), sp.arcs.push_back({v + k, v});
                }
            sp.s = 0;
            sp.t = sp.n - 1;
            sp.positions = variant & 1;
            sp.shuffleSeed = static_cast<uint64_t>(10 * k + variant);
            if (variant & 1) sp.bound = sp.n - 2;
            if (variant & 2) {
                std::mt19937_64 rng(static_cast<uint64_t>(k * 7 + variant));
                auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
                for (int i = 0; i < k; i++) sp.forbidTriples.push_back({1 + pick(sp.n - 2), 1 + pick(sp.n - 2), 1 + pick(sp.n - 2)});
                std::vector<int> half, other;
                for (int v = 1; v + 1 < sp.n; v++) (pick(2) == 0 ? half : other).push_back(v);
                sp.atMost.push_back({k - 1, half});
                sp.atMost.push_back({k, other});
                sp.arcClauses.push_back({-1, -static_cast<int>(sp.arcs.size())});
            }
            testsupport::ForeignCnf f = encodeForeign(sp);
            std::string cnf = dir.write("g.cnf", f.cnf), map = dir.write("g.map", f.map);
            const std::string expected = testsupport::foreignBrute(sp).get_str();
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
