// See api/EncodedCount.h.
#include "api/EncodedCount.h"

#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "api/QuietStdout.h"
#include "app/Config.h"
#include "frontier/FrontierEngine.h"
#include "graph/GraphEngine.h"
#include "io/cube.h"
#include "search/Counter.h"
#include "search/SearchEngine.h"

namespace Quodrel {

namespace {

// The caller's interrupt flag, or one that is never set: the settings allow
// none.
volatile bool* interruptOf(const CountSettings& s) {
    // Stands in for a null flag, so that the engines are handed the address of a real one. Being
    // static, it outlives every engine that holds the pointer.
    static volatile bool never = false;
    return s.interrupt != nullptr ? s.interrupt : &never;
}

}  // namespace

namespace {

// The budgets of the driver's defaults (option -cs=4000): the frontier
// engine chosen by its estimate stops at 1 GB and hands over to the graph
// engine, as under -engine=auto.
constexpr uint64_t kFrontierBudget = uint64_t(1024) << 20;
// The cast comes before the shift because 4000 << 20 is 4194304000, more than a 32-bit int can
// hold.
constexpr uint64_t kGraphCacheBudget = uint64_t(4000) << 20;

// The counting search keeps process-wide state (its options, standard
// output under QuietStdout): one count at a time.
std::mutex& searchMutex() {
    // Built on the first call; C++ makes that initialization thread-safe, so two threads that
    // start their first counts together still share one mutex.
    static std::mutex m;
    return m;
}

const char* engineName(EngineKind k) {
    return k == EngineKind::Frontier ? "frontier" : k == EngineKind::Graph ? "graph" : "search";
}

// What the engine choice asks of the counting search (as app/CountRun.cpp).
void applySearchSettings(Counter& c, const EngineChoice& choice) {
    c.targetCut = choice.targetCut;
    c.leafCheck = choice.leafCheck;
    // The switches form a chain: the residual key is used only together with the leaf check, and
    // the key race only together with the residual key. With leafCheck false, both end up false
    // whatever the choice says.
    c.residualKey = choice.residualKey && choice.leafCheck;
    c.keyRaceAllowed = c.residualKey && choice.keyRace;
}

// An incomplete result keeps its count, which is then a partial one; callers must look at
// `complete` before they use it as the answer.
CountOutcome fromResult(const EngineResult& r, EngineKind kind) {
    CountOutcome out;
    out.complete = r.complete();
    out.count = r.count;
    out.byLength = r.byLength;
    out.engine = engineName(kind);
    return out;
}

}  // namespace

// Does the work that does not depend on a prefix once: encodes the graph, keeps the CNF and the
// map as text, loads them into a temporary Instance and chooses the engine from it. The texts stay
// as members because onSearch loads them again into an Instance of its own for each count.
EncodedCount::EncodedCount(const Encode::Graph& g, const Encode::EncodeSettings& set, const Encode::Constraints& c,
                           bool undirectedGraph, bool lengths)
    : graph(g), settings(set), constraints(c), undirected(undirectedGraph), byLength(lengths) {
    Encode::LoadedGraph lg;
    lg.g = g;
    lg.name = "the graph";
    lg.description = "a graph given in memory";
    lg.undirected = undirected;
    Encode::Encoded encoded;
    try {
        encoded = Encode::encodeInstance(lg, set, c, Encode::ConstraintText(), undirected);
    } catch (const Encode::InputFailure& f) {
        // Callers of the api see one exception type for bad input, so the encoder's own failure
        // type does not leave this constructor.
        throw std::invalid_argument(f.what);
    }
    std::ostringstream cnf, map;
    Encode::writeInstance(cnf, map, lg, set, encoded);
    cnfText = cnf.str();
    mapText = map.str();

    Instance in;
    std::istringstream cnfIn(cnfText), mapIn(mapText);
    in.load(cnfIn, mapIn, set.allPairs);
    unsat = in.unsat;
    EngineRequest request;
    request.byLength = byLength;
    choice = chooseEngine(in, request);
}

CountOutcome EncodedCount::count(const CountSettings& s, const std::vector<int>& prefix) const {
    // No engine is run on a formula known to be false. The default outcome is already complete
    // with count 0, so only the engine name and, if asked for, the single length entry are filled
    // in.
    if (unsat) {
        CountOutcome none;
        none.engine = "none";
        if (byLength) none.byLength.assign(1, 0);
        return none;
    }
    // An engine that gives up hands the same prefix to the next in the order; its partial count is
    // dropped. The search has no such way out, so its outcome is final.
    for (EngineKind kind : choice.order()) {
        if (kind == EngineKind::Search) return onSearch(s, prefix);
        bool gaveUp = false;
        CountOutcome out = onGraph(kind, s, prefix, gaveUp);
        if (!gaveUp) return out;
    }
    // Reached when each engine in the order gave up and the search was not among them.
    return onSearch(s, prefix);
}

CountOutcome EncodedCount::onGraph(EngineKind kind, const CountSettings& s, const std::vector<int>& prefix,
                                   bool& gaveUp) const {
    // Declared at function level, ahead of the engine, because `problem` may point to it until the
    // count is over. Without a prefix the choice's own problem is used and nothing is copied.
    PathProblem prefixed;
    const PathProblem* problem = &choice.problem;
    if (!prefix.empty()) {
        prefixed = choice.problem;
        prefixed.prefixStart = choice.problem.source;
        prefixed.prefixArcs = prefix;
        problem = &prefixed;
    }
    std::unique_ptr<Engine> engine;
    FrontierPlan plan;
    if (kind == EngineKind::Frontier) {
        FrontierEngineSettings fs;
        fs.budgetBytes = kFrontierBudget;
        fs.byLength = byLength;
        fs.threads = s.threads;
        fs.quiet = true;
        // The plan in `choice` was made for the problem without a prefix, so a forced prefix needs
        // an estimate of its own.
        if (!prefix.empty()) plan = estimateFrontierCost(*problem);
        engine.reset(new FrontierEngine(*problem, prefix.empty() ? choice.plan : plan, fs, interruptOf(s)));
    } else {
        GraphEngineSettings gs;
        gs.cacheBytes = kGraphCacheBudget;
        gs.byLength = byLength;
        gs.quiet = true;
        engine.reset(new GraphEngine(*problem, gs, interruptOf(s)));
    }
    EngineResult r = engine->count();
    // Giving up is kept apart from other incomplete ends: after an interrupt, gaveUp stays false
    // and count() returns the partial result instead of starting another engine.
    gaveUp = r.status == EngineResult::Status::GaveUp;
    return fromResult(r, kind);
}

CountOutcome EncodedCount::onSearch(const CountSettings& s, const std::vector<int>& prefix) const {
    CountOutcome out;
    out.engine = "search";
    {
        // The lock is taken before standard output is redirected and, as locals are destroyed in
        // reverse order, released after it is restored.
        std::lock_guard<std::mutex> lock(searchMutex());
        QuietStdout quiet;
        Configuration config;
        config.allPairs = settings.allPairs;
        std::unique_ptr<Counter> counter(new Counter(config));
        counter->setInterruptFlag(interruptOf(s));
        Instance& in = counter->instance;
        std::istringstream cnfIn(cnfText), mapIn(mapText);
        in.load(cnfIn, mapIn, settings.allPairs);
        std::vector<int> cube;
        // Arc numbers start at 0 here and at 1 in the cube: the prefix {0, 4} becomes the cube {1,
        // 5}.
        for (int a : prefix) cube.push_back(a + 1);
        const std::string cubeText = Quodrel::cubeText(cube);
        if (!prefix.empty()) applyCube(in, cubeText.c_str(), nullptr, 0);
        counter->state = 1;
        EngineRequest request;
        // The choice is made again on this instance, since a cube may have changed it after
        // loading; only its search settings are used.
        applySearchSettings(*counter, chooseEngine(in, request));
        // When preprocess() returns true the count is already settled and no SearchEngine is
        // built; an unsatisfiable formula then counts as 0.
        if (counter->preprocess()) {
            out.count = counter->satisfiable ? counter->count : mpz_class(0);
        } else {
            SearchEngine engine(*counter);
            EngineResult r = engine.count();
            out.complete = r.complete();
            out.count = r.count;
        }
    }
    // Must stay outside the block above: lengthsBySearch may come back to onSearch, which locks
    // the same non-recursive mutex.
    if (byLength && out.complete) lengthsBySearch(s, prefix, out);
    return out;
}

// Takes differences of cumulative counts. If the bounds 1, 2, 3 give 0, 2, 5 paths, the entries
// for lengths 1 to 3 are 0, 2, 3, and with a total of 5 the loop stops there.
void EncodedCount::lengthsBySearch(const CountSettings& s, const std::vector<int>& prefix, CountOutcome& out) const {
    // A maxLen of 0 means no bound; a simple path then has at most nVertices - 1 arcs.
    const int longest = settings.maxLen > 0 ? settings.maxLen : graph.nVertices - 1;
    out.byLength.assign(1, 0);
    mpz_class below = 0;
    CountSettings plain = s;
    plain.byLength = false;
    for (int k = 1; k <= longest && below < out.count; k++) {
        Encode::EncodeSettings bounded = settings;
        bounded.maxLen = k;
        // The last argument, false, is what ends the recursion: onSearch tests the member
        // byLength, not the settings.
        CountOutcome upTo = EncodedCount(graph, bounded, constraints, undirected, false).count(plain, prefix);
        if (!upTo.complete) {
            // The total in out.count stays, but the outcome is marked incomplete and the lengths
            // found so far are dropped, so that no partial list is taken for a full one.
            out.complete = false;
            out.byLength.clear();
            return;
        }
        out.byLength.push_back(upTo.count - below);
        below = upTo.count;
    }
    while (out.byLength.size() > 1 && out.byLength.back() == 0) out.byLength.pop_back();
}

}  // namespace Quodrel
