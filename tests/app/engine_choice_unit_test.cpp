// chooseEngine on instances built in memory: which engine counts a run, with
// which key, leaf test and target cut, and what the reason says, for the
// option values of "key" and "engine", a proof, the lengths, and instances
// that change the choice: a declared plain encoding (small, grid, dense,
// all pairs), a declaration the CNF no longer matches, side clauses over
// arcs, side clauses through auxiliaries, a cube, and a formula from
// another encoder (recognized, or not). The instances are quodrel-encode's
// output (or the foreign encoder's), read through Instance::load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/EngineChoice.h"
#include "io/Instance.h"
#include "io/cube.h"
#include "support/ForeignEncoding.h"
#include "support/Run.h"

using Quodrel::chooseEngine;
using Quodrel::EngineChoice;
using Quodrel::EngineKind;
using Quodrel::EngineRequest;
using Quodrel::Instance;
using testsupport::TempDir;

namespace {

const std::string kEncode = std::string(QUODREL_TOOLS_DIR) + "/quodrel-encode";

struct Files {
    std::string cnf, map;
};

// quodrel-encode's CNF and map for `args` (a graph file or a generator and
// the mode), read back as text.
Files encode(const TempDir& dir, std::vector<std::string> args) {
    args.push_back(dir.file("e"));
    const testsupport::RunResult r = testsupport::runProgram(kEncode, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return {testsupport::readFile(dir.file("e.cnf")), testsupport::readFile(dir.file("e.map"))};
}

// The CNF with `clauses` (DIMACS literals) appended and its header raised to
// cover them and `nVars` variables.
std::string withClauses(const std::string& cnf, const std::vector<std::vector<int>>& clauses, int nVars = 0) {
    std::istringstream in(cnf);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("p cnf ", 0) == 0) {
            std::istringstream h(line.substr(6));
            int v = 0;
            long long c = 0;
            h >> v >> c;
            line = "p cnf " + std::to_string(std::max(v, nVars)) + " " +
                   std::to_string(c + static_cast<long long>(clauses.size()));
        }
        out << line << "\n";
    }
    for (const auto& c : clauses) {
        for (int l : c) out << l << " ";
        out << "0\n";
    }
    return out.str();
}

Instance load(const std::string& cnf, const std::string& map, bool allPairs, const char* cube = nullptr) {
    Instance in;
    std::istringstream c(cnf), m(map);
    in.load(c, m, allPairs);
    if (cube != nullptr) Quodrel::applyCube(in, cube, nullptr, 0);
    return in;
}

const char* kindName(EngineKind k) {
    return k == EngineKind::Frontier ? "frontier" : k == EngineKind::Graph ? "graph" : "search";
}

// The instances of the table, read once.
struct Instances {
    TempDir dir;
    Instance plain, grid, dense, allPairs, allPairsArcSide, mismatch, arcSide, auxTable, auxDeclared, cubeFalse,
        cubePrefix, foreign;

    Instances() {
        // 1->2, 2->3, 1->3, 3->4, 2->4: three paths from 1 to 4; arcs are
        // variables 1..5, the ordering auxiliaries 6 and 7.
        const std::string small = dir.write("small.txt", "1 2\n2 3\n1 3\n3 4\n2 4\n");
        std::string complete;
        for (int u = 1; u <= 12; u++)
            for (int v = 1; v <= 12; v++)
                if (u != v) complete += std::to_string(u) + " " + std::to_string(v) + "\n";
        const std::string completeFile = dir.write("complete.txt", complete);
        const Files p = encode(dir, {"-source=1", "-target=4", small});
        plain = load(p.cnf, p.map, false);
        const Files g = encode(dir, {"-grid=4"});
        grid = load(g.cnf, g.map, false);
        const Files d = encode(dir, {"-source=1", "-target=12", completeFile});
        dense = load(d.cnf, d.map, false);
        const Files a = encode(dir, {"-allpairs", small});
        allPairs = load(a.cnf, a.map, true);
        allPairsArcSide = load(withClauses(a.cnf, {{-1, -4}}), a.map, true);
        // The declared clause "1 3" (the source leaves) with its literals
        // swapped: the same formula, but not the clauses the map's hash covers.
        std::string swapped = p.cnf;
        swapped.replace(swapped.find("\n1 3 0\n"), 7, "\n3 1 0\n");
        mismatch = load(swapped, p.map, false);
        arcSide = load(withClauses(p.cnf, {{-1, -4}}), p.map, false);
        // Auxiliary 8 of its own: "8 -> arc 2", "8 or arc 3", "8 -> not arc 4".
        auxTable = load(withClauses(p.cnf, {{-8, 2}, {8, 3}, {-8, -4}}, 8), p.map, false);
        // A side clause over an ordering variable of the declared encoding.
        auxDeclared = load(withClauses(p.cnf, {{6, -4}}), p.map, false);
        testing::internal::CaptureStdout();  // applyCube logs the cube
        cubeFalse = load(p.cnf, p.map, false, "-1");
        cubePrefix = load(p.cnf, p.map, false, "1,-5");
        testing::internal::GetCapturedStdout();
        // The same graph from another encoder, without a declaration.
        Foreign::Graph fg;
        fg.n = 4;
        fg.arcs = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {1, 3}};
        Foreign::Settings set;
        set.source = 0;
        set.target = 3;
        const Foreign::Formula f = Foreign::encode(fg, set);
        std::ostringstream cnf, map;
        Foreign::writeCnf(cnf, f, "another encoder");
        Foreign::writeMap(map, fg, f, set);
        foreign = load(cnf.str(), map.str(), false);
    }
};

// The recognizer's stand-in: answers "not plain" and counts its calls.
struct Refuser {
    int calls = 0;
    Quodrel::Recognize fn() {
        return [this](const Instance&) {
            calls++;
            Quodrel::PlainRecognition r;
            r.why = "(a stand-in refuses)";
            return r;
        };
    }
};

}  // namespace

// Each row: the instance, the options, and what the choice must be. The
// flags of the counting search (residual key, exact leaf test, target cut)
// are checked on every row: a wrong leaf test or target cut is a wrong
// count, not a slower one.
TEST(ChooseEngine, KindFlagsAndReasonForEachInstanceAndOption) {
    static Instances x;
    enum Rec { Real, Refuse };
    struct Case {
        const char* name;
        const Instance* in;
        const char* key;
        const char* engine;
        bool proof;
        bool byLength;
        Rec rec;
        EngineKind kind;
        bool residualKey, leafCheck, targetCut;
        const char* reason;   // a word of the reason
        const char* warning;  // a word of one warning; nullptr: none
    };
    const EngineKind F = EngineKind::Frontier, G = EngineKind::Graph, S = EngineKind::Search;
    const Case cases[] = {
        // A declared plain encoding: the frontier engine on a small graph,
        // the counting search only when asked for (or for a proof).
        {"plain", &x.plain, "auto", "auto", false, false, Real, F, true, false, false, "a narrow frontier", nullptr},
        {"plain, by length", &x.plain, "auto", "auto", false, true, Real, F, true, false, false, "a narrow frontier",
         nullptr},
        {"plain, -engine=graph", &x.plain, "auto", "graph", false, false, Real, G, true, false, false,
         "option -engine=graph; the map declares", nullptr},
        {"plain, -engine=frontier", &x.plain, "auto", "frontier", false, false, Real, F, true, false, false,
         "option -engine=frontier;", nullptr},
        {"plain, -engine=search", &x.plain, "auto", "search", false, false, Real, S, true, true, false,
         "option -engine=search", nullptr},
        {"plain, -key=visited", &x.plain, "visited", "auto", false, false, Real, S, false, false, false,
         "option -key=visited", nullptr},
        {"plain, -key=visited -engine=graph", &x.plain, "visited", "graph", false, false, Real, S, false, false, false,
         "option -key=visited", nullptr},
        {"plain, -key=residual", &x.plain, "residual", "auto", false, false, Real, S, true, true, false,
         "option -key=residual", nullptr},
        {"plain, -key=graph", &x.plain, "graph", "auto", false, false, Real, F, true, false, false,
         "option -key=graph; estimated cost", nullptr},
        {"plain, -key=graph -engine=graph", &x.plain, "graph", "graph", false, false, Real, G, true, false, false,
         "option -key=graph", nullptr},
        {"plain, proof", &x.plain, "auto", "auto", true, false, Real, S, false, false, false,
         "a proof of the count was asked for", nullptr},
        {"plain, proof -key=graph", &x.plain, "graph", "graph", true, false, Real, S, false, false, false,
         "option -key=graph, but a proof", nullptr},
        {"plain, proof -key=residual", &x.plain, "residual", "auto", true, false, Real, S, false, false, false,
         "option -key=residual, but a proof", nullptr},
        {"grid", &x.grid, "auto", "auto", false, false, Real, F, true, false, false, "a narrow frontier", nullptr},
        // The complete digraph: a frontier as wide as the graph, and few
        // states for the graph engine.
        {"complete digraph", &x.dense, "auto", "auto", false, false, Real, G, true, false, false,
         "more than the graph engine's states", nullptr},
        {"all pairs", &x.allPairs, "auto", "auto", false, false, Real, F, true, false, false, "a narrow frontier",
         nullptr},
        {"all pairs, -engine=graph", &x.allPairs, "auto", "graph", false, false, Real, G, true, false, false,
         "option -engine=graph", nullptr},
        // Side clauses over arcs in all-pairs mode: the frontier engine only.
        {"all pairs, arc side clause", &x.allPairsArcSide, "auto", "auto", false, false, Real, F, true, true, false,
         "over arcs", nullptr},
        {"all pairs, arc side clause, -engine=graph", &x.allPairsArcSide, "auto", "graph", false, false, Real, F, true,
         true, false, "the graph engine takes no side clauses in all-pairs mode", nullptr},
        // A declaration the CNF does not match: the counting search with the
        // exact leaf test, and a warning naming the key.
        {"mismatch", &x.mismatch, "auto", "auto", false, false, Real, S, true, true, false,
         "does not match the CNF's clauses", "general (residual-formula) key"},
        {"mismatch, -key=visited", &x.mismatch, "visited", "auto", false, false, Real, S, false, true, false,
         "option -key=visited", "general (visited-set) key"},
        {"mismatch, proof", &x.mismatch, "auto", "auto", true, false, Real, S, false, true, false, "a proof",
         "general (visited-set) key"},
        {"mismatch, -key=graph -engine=graph", &x.mismatch, "graph", "graph", false, false, Real, G, true, true, false,
         "option -key=graph", "-key=graph counts the simple paths of the map's graph and ignores"},
        // Side clauses over arcs: a graph engine, whose key holds them.
        {"arc side clause", &x.arcSide, "auto", "auto", false, false, Real, F, true, true, false,
         "1 clause over arcs to its declared plain path encoding", nullptr},
        {"arc side clause, -engine=graph", &x.arcSide, "auto", "graph", false, false, Real, G, true, true, false,
         "option -engine=graph; the CNF adds 1 clause over arcs", nullptr},
        {"arc side clause, -key=visited", &x.arcSide, "visited", "auto", false, false, Real, S, false, true, false,
         "option -key=visited", nullptr},
        // Side clauses through an auxiliary of their own: a table, which
        // only the graph engine takes.
        {"auxiliary side clauses", &x.auxTable, "auto", "auto", false, false, Real, G, true, true, false,
         "1 table over arc signals", nullptr},
        {"auxiliary side clauses, -engine=frontier", &x.auxTable, "auto", "frontier", false, false, Real, G, true, true,
         false, "the frontier engine takes no tables", nullptr},
        // A side clause over the declared encoding's own auxiliary: the
        // counting search, with the target cut from the fixed target.
        {"side clause over a declared auxiliary", &x.auxDeclared, "auto", "auto", false, false, Real, S, true, true,
         true, "branches that cannot reach the target are cut", nullptr},
        {"side clause over a declared auxiliary, -engine=frontier", &x.auxDeclared, "auto", "frontier", false, false,
         Real, S, true, true, true, "option -engine=frontier, but the CNF adds 1 clause", nullptr},
        {"side clause over a declared auxiliary, -key=visited", &x.auxDeclared, "visited", "auto", false, false, Real,
         S, false, true, false, "option -key=visited", nullptr},
        // Cubes: false arcs keep every propagated leaf a model, a true arc
        // asks for the exact leaf test.
        {"cube of a false arc", &x.cubeFalse, "auto", "auto", false, false, Real, F, true, false, false,
         "the map declares a plain path encoding", nullptr},
        {"cube of a false arc, -key=visited", &x.cubeFalse, "visited", "auto", false, false, Real, S, false, false,
         false, "option -key=visited", nullptr},
        {"cube of a prefix", &x.cubePrefix, "auto", "auto", false, false, Real, F, true, true, false,
         "the map declares a plain path encoding", nullptr},
        {"cube of a prefix, -key=visited", &x.cubePrefix, "visited", "auto", false, false, Real, S, false, true, false,
         "option -key=visited", nullptr},
        // No declaration: the recognizer decides.
        {"another encoder's formula", &x.foreign, "auto", "auto", false, false, Real, F, true, true, false,
         "the map declares no plain path encoding, but quodrel", nullptr},
        {"another encoder's formula, -engine=graph", &x.foreign, "auto", "graph", false, false, Real, G, true, true,
         false, "option -engine=graph; the map declares no plain path encoding, but quodrel", nullptr},
        {"another encoder's formula, refused", &x.foreign, "auto", "auto", false, false, Refuse, S, true, true, false,
         "not recognized as one: (a stand-in refuses)", nullptr},
        {"another encoder's formula, -key=visited", &x.foreign, "visited", "auto", false, false, Refuse, S, false, true,
         false, "option -key=visited", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRequest r;
        r.keyMode = c.key;
        r.engineMode = c.engine;
        r.proof = c.proof;
        r.byLength = c.byLength;
        Refuser refuser;
        const EngineChoice e = chooseEngine(*c.in, r, c.rec == Refuse ? refuser.fn() : Quodrel::Recognize());
        EXPECT_STREQ(kindName(e.kind), kindName(c.kind)) << e.reason;
        if (e.kind == EngineKind::Search) {
            EXPECT_EQ(e.residualKey, c.residualKey) << e.reason;
            EXPECT_EQ(e.leafCheck, c.leafCheck) << e.reason;
            EXPECT_EQ(e.targetCut, c.targetCut) << e.reason;
        }
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        bool warned = false;
        for (const std::string& w : e.warnings)
            warned = warned || (c.warning != nullptr && w.find(c.warning) != std::string::npos);
        if (c.warning == nullptr)
            EXPECT_TRUE(e.warnings.empty()) << e.warnings.front();
        else
            EXPECT_TRUE(warned) << c.warning;
        EXPECT_LE(refuser.calls, 1);
    }
}

// The recognizer runs only where its answer could change the choice: not
// for a declared formula, nor under an option that keeps the counting
// search; and its refusal keeps the old output (no engine line).
TEST(ChooseEngine, RecognizerIsAskedOnlyWhereItMatters) {
    static Instances x;
    struct Case {
        const char* name;
        const Instance* in;
        const char* key;
        const char* engine;
        bool proof;
        int calls;
        bool announce;
    } cases[] = {
        {"declared", &x.plain, "auto", "auto", false, 0, true},
        {"undeclared", &x.foreign, "auto", "auto", false, 1, false},
        {"undeclared, -engine=frontier", &x.foreign, "auto", "frontier", false, 1, true},
        {"undeclared, -key=visited", &x.foreign, "visited", "auto", false, 0, true},
        {"undeclared, -key=residual", &x.foreign, "residual", "auto", false, 0, true},
        {"undeclared, -engine=search", &x.foreign, "auto", "search", false, 0, true},
        {"undeclared, proof", &x.foreign, "auto", "auto", true, 0, false},
        {"undeclared, -key=graph", &x.foreign, "graph", "auto", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRequest r;
        r.keyMode = c.key;
        r.engineMode = c.engine;
        r.proof = c.proof;
        Refuser refuser;
        const EngineChoice e = chooseEngine(*c.in, r, refuser.fn());
        EXPECT_EQ(refuser.calls, c.calls) << e.reason;
        EXPECT_EQ(e.announce, c.announce) << e.reason;
    }
}

// order(): the chosen engine first, then those that take over, always
// ending with the counting search.
TEST(ChooseEngine, EngineOrderEndsWithTheCountingSearch) {
    static Instances x;
    struct Case {
        const char* name;
        const Instance* in;
        const char* engine;
        std::vector<EngineKind> order;
    } cases[] = {
        {"frontier, graph engine possible",
         &x.plain,
         "auto",
         {EngineKind::Frontier, EngineKind::Graph, EngineKind::Search}},
        {"frontier, all pairs with arc side clauses",
         &x.allPairsArcSide,
         "auto",
         {EngineKind::Frontier, EngineKind::Search}},
        {"graph", &x.plain, "graph", {EngineKind::Graph, EngineKind::Search}},
        {"search", &x.plain, "search", {EngineKind::Search}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRequest r;
        r.engineMode = c.engine;
        const EngineChoice e = chooseEngine(*c.in, r);
        std::vector<std::string> got, want;
        for (EngineKind k : e.order()) got.push_back(kindName(k));
        for (EngineKind k : c.order) want.push_back(kindName(k));
        EXPECT_EQ(got, want) << e.reason;
    }
}

// A frontier past its cost limit (the 15 x 15 grid): the graph engine takes
// over only where a bound within a few arcs of the shortest path (28 arcs)
// keeps its search short; without a bound, or with one far past the
// shortest path, its search would be longer and the frontier counts, with
// the graph engine behind it.
TEST(ChooseEngine, AWideFrontierGoesToTheGraphEngineOnlyUnderAShortBound) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        EngineKind kind;
        const char* reason;
    } cases[] = {
        {"no bound", {"-grid=15"}, EngineKind::Frontier, "without a short bound the graph engine would search longer"},
        {"within 50 arcs", {"-grid=15", "-maxlen=50"}, EngineKind::Frontier, "without a short bound"},
        {"within 30 arcs", {"-grid=15", "-maxlen=30"}, EngineKind::Graph, "the bound keeps the graph engine's search short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files f = encode(dir, c.args);
        const Instance in = load(f.cnf, f.map, false);
        const EngineChoice e = chooseEngine(in, EngineRequest());
        EXPECT_EQ(kindName(e.kind), std::string(kindName(c.kind))) << e.reason;
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        EXPECT_NE(e.reason.find("wide"), std::string::npos) << e.reason;
    }
}
