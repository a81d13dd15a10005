// Differential tests of the counter: counts on small graphs, in every mode and
// under every option set, against a brute-force enumeration of the same paths.
// Instances come from quodrel-encode's encoding (read through the real
// readers) and from the fixtures' own encoding, which differs in ways the
// counter must not care about (an at-most-one constraint on outgoing edges, no
// auxiliary variables, optionally no "some vertex is the source" clause).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "support/CountingSearchFixtures.h"

using namespace counterfx;

namespace {

std::string describe(const Graph& g, const Spec& sp) {
    std::ostringstream os;
    os << "n=" << g.n << " arcs:";
    for (auto& a : g.arcs) os << " " << a.first << ">" << a.second;
    os << " mode=" << static_cast<int>(sp.mode) << " enc=" << static_cast<int>(sp.enc) << " s=" << sp.s
       << " t=" << sp.t << " bound=" << sp.bound << " requireSource=" << sp.requireSource;
    return os.str();
}

Options named(const char* name) {
    Options o;
    o.name = name;
    return o;
}

// The counting option sets (no preprocessing).
std::vector<Options> countingSets() {
    std::vector<Options> v;
    v.push_back(named("default"));
    Options o = named("-no-cc");
    o.cache = false;
    v.push_back(o);
    o = named("-bj");
    o.bj = true;
    v.push_back(o);
    o = named("-bj -bjthd=0.9");
    o.bj = true;
    o.bjthd = 0.9;
    v.push_back(o);
    o = named("-restart (LBD queue 10, K 0.99)");
    o.restart = true;
    o.szLBDQueue = 10;
    o.K = 0.99;
    v.push_back(o);
    o = named("-restart -bj -bjthd=0.99 -rmvsatclthd=1000 (LBD queue 10)");
    o.restart = true;
    o.bj = true;
    o.bjthd = 0.99;
    o.rmvsatclthd = 1000;
    o.szLBDQueue = 10;
    v.push_back(o);
    o = named("cache budget 100 bytes (reductions)");
    o.cacheBytes = 100;
    v.push_back(o);
    o = named("-rmvsatclthd=0");
    o.rmvsatclthd = 0;
    v.push_back(o);
    o = named("-no-rmvsatcl");
    o.rmvsatcl = false;
    v.push_back(o);
    return v;
}

// The preprocessing option sets.
std::vector<Options> preprocessingSets() {
    std::vector<Options> v;
    Options o = named("preprocessed");
    o.preprocess = true;
    v.push_back(o);
    o = named("-ppreps=1");
    o.preprocess = true;
    o.ppreps = 1;
    v.push_back(o);
    o = named("-no-pp_ve");
    o.preprocess = true;
    o.ppve = false;
    v.push_back(o);
    o = named("-no-pp_ee");
    o.preprocess = true;
    o.ppee = false;
    v.push_back(o);
    o = named("-pptimelim=0");
    o.preprocess = true;
    o.pptimelim = 0;
    v.push_back(o);
    o = named("preprocessed -bj -bjthd=0.99 -restart");
    o.preprocess = true;
    o.bj = true;
    o.bjthd = 0.99;
    o.restart = true;
    o.szLBDQueue = 10;
    v.push_back(o);
    return v;
}

int pick(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// Random specs for a graph: one per mode and encoding.
std::vector<Spec> specsFor(std::mt19937& rng, const Graph& g, int round) {
    std::vector<Spec> v;
    int n = g.n;
    Spec sp;
    sp.enc = Enc::Encoder;
    sp.s = pick(rng, n);
    sp.t = pick(rng, n);
    v.push_back(sp);  // source to target, no bound
    sp.bound = 1 + pick(rng, n);
    v.push_back(sp);  // bounded
    sp = Spec();
    sp.enc = Enc::Encoder;
    sp.mode = Mode::AllPairs;
    sp.bound = round % 2 == 0 ? 0 : 1 + pick(rng, n);
    v.push_back(sp);
    sp = Spec();
    sp.s = pick(rng, n);
    sp.t = pick(rng, n);
    v.push_back(sp);  // own encoding, source to target
    sp = Spec();
    sp.mode = Mode::FromSource;
    sp.s = pick(rng, n);
    sp.bound = 1 + pick(rng, n);
    v.push_back(sp);
    sp = Spec();
    sp.mode = Mode::AllPairs;
    sp.bound = 1 + pick(rng, n);
    sp.requireSource = round % 3 != 0;  // without it, selection runs out of candidates
    v.push_back(sp);
    return v;
}

void runDifferential(unsigned seed, int rounds, int minN, int maxN, const std::vector<Options>& sets) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; round++) {
        bool directed = round % 2 == 0;
        int n = minN + pick(rng, maxN - minN + 1);
        double p = 0.2 + 0.5 * static_cast<double>(rng() % 100) / 100.0;
        Graph g = randomGraph(rng, n, p, directed);
        for (const Spec& sp : specsFor(rng, g, round)) {
            mpz_class want(std::to_string(bruteCount(g, sp)));
            for (const Options& o : sets) {
                CountResult r = countWith(g, sp, o);
                ASSERT_TRUE(r.complete);
                ASSERT_EQ(r.count, want) << "seed " << seed << " round " << round << " options " << o.name << " "
                                         << describe(g, sp);
            }
        }
    }
}

}  // namespace

TEST(CounterGrid, CornerToCornerCounts) {
    const char* expected[] = {"0", "1", "2", "12", "184", "8512"};
    for (int n = 2; n <= 5; n++) {
        Graph g = grid(n);
        for (Enc enc : {Enc::Encoder, Enc::Own}) {
            Spec sp;
            sp.enc = enc;
            sp.s = 0;
            sp.t = n * n - 1;
            for (const Options& o : {named("default"), named("preprocessed")}) {
                Options opt = o;
                opt.preprocess = o.name == "preprocessed";
                CountResult r = countWith(g, sp, opt);
                EXPECT_TRUE(r.complete);
                EXPECT_EQ(r.count, mpz_class(expected[n]))
                    << "grid " << n << " encoding " << static_cast<int>(enc) << " " << o.name;
            }
        }
    }
}

TEST(CounterDifferential, RandomGraphsUnderCountingOptions) {
    runDifferential(20261214, 70, 2, 8, countingSets());
}

TEST(CounterDifferential, RandomGraphsUnderPreprocessingOptions) {
    runDifferential(977, 16, 2, 8, preprocessingSets());
}

// Larger sparse graphs, where conflicts, learnt clauses, restarts and
// backjumps actually happen.
TEST(CounterDifferential, SparseGraphsWithManyConflicts) {
    const unsigned seed = 4242;
    std::mt19937 rng(seed);
    std::vector<Options> sets = countingSets();
    uint64_t conflicts = 0, restarts = 0, backjumps = 0;
    for (int round = 0; round < 12; round++) {
        int n = 18 + pick(rng, 5);
        Graph g = randomGraph(rng, n, 0.14, round % 2 == 0);
        Spec sp;
        sp.enc = round % 3 == 0 ? Enc::Own : Enc::Encoder;
        sp.s = pick(rng, n);
        sp.t = pick(rng, n);
        mpz_class want(std::to_string(bruteCount(g, sp)));
        for (const Options& o : sets) {
            CountResult r = countWith(g, sp, o);
            conflicts += r.conflicts;
            restarts += r.restarts;
            backjumps += r.backjumps;
            ASSERT_EQ(r.count, want) << "seed " << seed << " round " << round << " options " << o.name << " "
                                     << describe(g, sp);
        }
    }
    // The suite is only meaningful if the machinery it checks was exercised.
    EXPECT_GT(conflicts, 1000u);
    EXPECT_GT(restarts, 10u);
    EXPECT_GT(backjumps, 10u);
}
