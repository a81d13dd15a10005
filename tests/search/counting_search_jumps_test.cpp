// Jumps of the counting search and their traps: non-asserting conflicts below
// and above the level of the last satisfied-clause removal, backjumps raised
// to that level, simpLevel after a jump, and the all-pairs source state when
// a jump pops the record that chose the source. The white-box cases build the
// decision stack by hand on a chain graph and call the conflict step.
#include <gtest/gtest.h>

#include "support/CountingSearchFixtures.h"

using namespace counterfx;
using namespace Sat;

namespace {

// A counter over the chain 0 -> 1 -> ... -> k (edge variable i is i -> i+1)
// plus `aux` auxiliary variables, with the given clauses, imported and with
// only the root record on the stack.
struct Chain {
    Quodrel::Configuration cfg;
    Quodrel::Counter* c;
    int k;
    Chain(int k_, int aux, const ClauseList& clauses, bool allPairs = false) : k(k_) {
        cfg = makeConfig(Options(), allPairs);
        cfg.useCache = false;
        c = new Quodrel::Counter(cfg);
        Instance& ins = c->instance;
        ins.nVars = k + aux + (allPairs ? k + 1 : 0);
        ins.nPVars = k + (allPairs ? k + 1 : 0);
        ins.nEdges = k;
        ins.nVertices = k + 1;
        ins.maxPathLen = 100;
        ins.allPairs = allPairs;
        for (int i = 0; i < k; i++) ins.edges.push_back({i, i, i + 1});
        if (allPairs)
            for (int v = 0; v <= k; v++) ins.vertexVar.push_back(k + aux + v);
        ins.clauses = clauses;
        c->state = 2;
        c->buildGraphIndex();
        c->import();
        if (!allPairs) c->path.push(0);
        c->decisionStack.push(0, c->path.size() - 1).branch = 1;
    }
    ~Chain() { delete c; }
    // Opens a level deciding `v` true (appending `head` to the path when >= 0).
    Quodrel::Decision& decide(Var v, int head) {
        if (head >= 0) c->path.push(head);
        c->newDecisionLevel();
        Quodrel::Decision& d = c->decisionStack.push(c->trail.size(), c->path.size() - 1);
        c->uncheckedEnqueue(makeLit(v, false));
        return d;
    }
    // The first branch of the record counted `n` paths; it is now in its second.
    static void finished(Quodrel::Decision& d, int n) {
        d.branch = 1;
        d.branchCount[0] = n;
        d.counted[0] = true;
    }
    // Attaches a learnt clause found after the fact (it does not propagate).
    CRef addLearnt(std::initializer_list<Lit> lits) {
        vec<Lit> ps;
        for (Lit p : lits) ps.push(p);
        CRef cr = c->arena.alloc(ps, true);
        c->learnts.push(cr);
        c->attachClause(cr);
        return cr;
    }
};

Lit pos(Var v) { return makeLit(v, false); }
Lit neg(Var v) { return makeLit(v, true); }

}  // namespace

// Levels 1 and 2 are final (second branches, 5 and 7 paths counted in their
// first branches) and satisfied clauses were removed at level 2. A learnt unit
// u re-asserted at level 3 falsifies a clause whose other literals lie at
// levels 1 and 2. The formula has no model under levels 1-2, which hold for
// the rest of the count, so nothing is left to count: the stack unwinds with
// 5 + 7 paths. (Jumping to level 1, one below the clause's highest level,
// would re-explore level 2's first branch without the removed clauses.)
TEST(CounterJumps, NonAssertingConflictUnderRemovedClausesEndsTheCount) {
    const Var u = 3;
    Chain ch(3, 1, {});
    Quodrel::Counter& c = *ch.c;
    Chain::finished(ch.decide(0, 1), 5);
    Chain::finished(ch.decide(1, 2), 7);
    c.removalLevel = 2;
    c.simpLevel = 3;
    ch.decide(2, 3);
    ASSERT_EQ(c.propagate(), CRefUndef);
    CRef learnt = ch.addLearnt({neg(u), neg(0), neg(1)});
    c.uncheckedEnqueue(pos(u));  // a learnt unit re-asserted: level 0
    c.varData[u].level = 0;
    CRef confl = c.propagate();
    ASSERT_EQ(confl, learnt);
    EXPECT_FALSE(c.conflictStep(confl));
    EXPECT_EQ(c.decisionLevel(), 0);
    EXPECT_EQ(c.decisionStack.size(), 1);
    EXPECT_EQ(c.decisionStack[0].branchCount[1], 12);
    EXPECT_TRUE(c.decisionStack[0].counted[1]);
    EXPECT_EQ(c.path.size(), 1);
    EXPECT_EQ(c.nonAssertingConflicts, 1u);
    EXPECT_EQ(c.permanentConflicts, 1u);
}

// The same conflict with no removal above level 0 jumps to one level below
// the clause's highest level, closes that record's current branch with 0 for
// re-exploration, lowers the jump floor, and lowers simpLevel to the levels
// kept (new records above level 1 start in their first branch).
TEST(CounterJumps, NonAssertingConflictJumpsBelowItsHighestLevel) {
    const Var u = 3;
    Chain ch(3, 1, {});
    Quodrel::Counter& c = *ch.c;
    Chain::finished(ch.decide(0, 1), 5);
    Chain::finished(ch.decide(1, 2), 7);
    c.removalLevel = 0;
    c.simpLevel = 3;
    c.jumpFloor = 2;
    ch.decide(2, 3);
    ASSERT_EQ(c.propagate(), CRefUndef);
    ch.addLearnt({neg(u), neg(0), neg(1)});
    c.uncheckedEnqueue(pos(u));
    c.varData[u].level = 0;
    CRef confl = c.propagate();
    ASSERT_NE(confl, CRefUndef);
    EXPECT_TRUE(c.conflictStep(confl));
    EXPECT_EQ(c.decisionLevel(), 1);
    ASSERT_EQ(c.decisionStack.size(), 2);
    EXPECT_EQ(c.decisionStack[1].branchCount[0], 5);  // the finished first branch stays
    EXPECT_EQ(c.decisionStack[1].branchCount[1], 0);
    EXPECT_FALSE(c.decisionStack[1].counted[1]);
    EXPECT_EQ(c.path.size(), 2);
    EXPECT_EQ(c.jumpFloor, 1);
    EXPECT_EQ(c.simpLevel, 2);
    EXPECT_EQ(c.permanentConflicts, 0u);
}

// A learnt clause whose backjump level (1) lies below the removal level (2)
// with the jump floor at 0: the backjump lands on level 2, where the clause's
// asserting literal is still implied, instead of level 1.
TEST(CounterJumps, BackjumpIsRaisedToTheRemovalLevel) {
    const Var a = 4;
    // x3 at level 4 forces -a, and x0 with x3 needs a: conflict; learnt (-x3 | -x0).
    Chain ch(4, 1, {{neg(0), neg(3), pos(a)}, {neg(3), neg(a)}});
    Quodrel::Counter& c = *ch.c;
    c.backjumpOn = true;
    c.config.bjThreshold = 0.9;
    c.instance.nEdges = 100;
    ch.decide(0, 1);
    ch.decide(1, 2);
    ch.decide(2, 3);
    c.removalLevel = 2;
    c.jumpFloor = 0;
    ASSERT_EQ(c.propagate(), CRefUndef);
    ch.decide(3, 4);
    CRef confl = c.propagate();
    ASSERT_NE(confl, CRefUndef);
    EXPECT_TRUE(c.conflictStep(confl));
    EXPECT_EQ(c.backjumps, 1u);
    EXPECT_EQ(c.clampedBackjumps, 1u);
    EXPECT_EQ(c.decisionLevel(), 2);
    EXPECT_EQ(c.decisionStack.size(), 3);
    EXPECT_EQ(c.value(Var(3)), LFalse);
    EXPECT_EQ(c.level(3), 2);
    EXPECT_EQ(c.path.size(), 3);
}

// All-pairs: a jump that pops the record choosing the source leaves no source
// on the path; the source is no longer active and selection starts over.
TEST(CounterJumps, JumpPoppingTheSourceDecisionDeactivatesTheSource) {
    Chain ch(3, 0, {}, true);
    Quodrel::Counter& c = *ch.c;
    const Var x2 = c.instance.vertexVar[2];
    c.path.push(2);  // source 2 chosen at level 1
    c.newDecisionLevel();
    c.decisionStack.push(c.trail.size(), c.path.size() - 1);
    c.uncheckedEnqueue(pos(x2));
    c.sourceVar = x2;
    c.sourceActive = true;
    c.lastSource = 2;
    ch.decide(2, 3);  // edge 2 -> 3 at level 2
    c.jumpTo(1);      // keeps the source
    EXPECT_TRUE(c.sourceActive);
    EXPECT_EQ(c.path.size(), 1);
    EXPECT_EQ(c.path[0], 2);
    c.jumpTo(0);  // pops it
    EXPECT_FALSE(c.sourceActive);
    EXPECT_EQ(c.sourceVar, -1);
    EXPECT_EQ(c.lastSource, 0);
    EXPECT_EQ(c.path.size(), 0);
    EXPECT_EQ(c.droppedSources, 1u);
}

// A random graph on which backjumps used to leave simpLevel above the levels
// kept: satisfied clauses were then removed under first-branch records and
// the count came out 414 instead of 187.
TEST(CounterJumps, BackjumpsWithClauseRemovalRegression) {
    Graph g;
    g.n = 14;
    const int arcs[][2] = {{5, 9},  {9, 7},  {10, 9}, {12, 3}, {13, 9}, {3, 4},  {1, 12}, {9, 2},  {7, 8},  {2, 6},
                           {5, 12}, {11, 10}, {3, 10}, {11, 9}, {12, 11}, {1, 11}, {13, 11}, {5, 4},  {12, 2}, {11, 7},
                           {12, 7}, {4, 0},  {13, 10}, {3, 1},  {9, 6},  {0, 2},  {10, 2}, {10, 1}, {4, 11}, {9, 8},
                           {9, 4},  {3, 12}, {10, 3}, {6, 8},  {3, 2},  {13, 8}, {4, 1},  {2, 13}, {11, 2}, {0, 10},
                           {2, 4},  {13, 0}, {3, 7},  {4, 6},  {2, 5},  {13, 1}, {13, 6}, {2, 10}, {11, 8}, {3, 13},
                           {0, 4},  {11, 5}, {11, 13}, {5, 1},  {0, 5},  {12, 0}, {5, 0},  {8, 7}};
    for (auto& a : arcs) g.arcs.push_back({a[0], a[1]});
    Spec sp;
    sp.s = 9;
    sp.t = 2;
    ASSERT_EQ(bruteCount(g, sp), 187u);
    for (int thd : {2, 1000}) {
        Options o;
        o.bj = true;
        o.bjthd = 0.99;
        o.rmvsatclthd = thd;
        CountResult r = countWith(g, sp, o);
        EXPECT_GT(r.backjumps, 0u);
        EXPECT_EQ(r.count, 187) << "rmvsatclthd " << thd;
    }
}

// All-pairs selection that runs out of candidates without a conflict (the
// formula does not require a source) closes the branch with 0, and restarts
// that pop the record choosing the source (simpLevel stays at 0 without
// clause removal) deactivate it; neither changes the count. The instances are
// all-pairs paths to a fixed target, whose dead ends give conflicts and hence
// restarts.
TEST(CounterJumps, AllPairsSelectionEdgeCasesKeepTheCount) {
    const unsigned seed = 31337;
    std::mt19937 rng(seed);
    uint64_t empty = 0, dropped = 0;
    for (int round = 0; round < 12; round++) {
        int n = 12 + static_cast<int>(rng() % 4);
        Graph g = randomGraph(rng, n, 0.25, round % 2 == 0);
        Spec sp;
        sp.mode = Mode::AllPairs;
        sp.toTarget = true;
        sp.t = static_cast<int>(rng() % static_cast<unsigned>(n));
        sp.requireSource = round % 4 < 2;
        mpz_class want(std::to_string(bruteCount(g, sp)));
        for (int os = 0; os < 3; os++) {
            Options o;
            o.restart = os > 0;
            o.rmvsatcl = os != 1;
            o.szLBDQueue = 10;
            o.K = 0.99;
            CountResult r = countWith(g, sp, o);
            empty += r.emptySelections;
            dropped += r.droppedSources;
            ASSERT_EQ(r.count, want) << "seed " << seed << " round " << round << " option set " << os;
        }
    }
    EXPECT_GT(empty, 0u);
    EXPECT_GT(dropped, 0u);
}
