// The program's count of random small instances against an independent brute
// force over the map's simple paths.
//
// Graphs of 1 to 5 vertices with parallel arcs and self-loops, the source
// sometimes equal to the target, bounds from 0 up, one in four counted in
// all-pairs mode (vertex variables in the clauses too). The formulas mix what
// simplification must not get wrong: units on arcs (forcing arcs off every
// path, or self-loops), implications from arc to arc, auxiliaries that
// elimination removes, units on auxiliaries that satisfy clauses at level 0,
// and arcs that no clause mentions. The truth: a simple path from the source
// with at most the bound of arcs counts once when some value of the
// auxiliaries satisfies every clause with the path's arcs true and every
// other arc false; an arc variable that no clause of the input mentions is
// no arc but a factor 2. Each instance runs under the option sets that
// change the route from formula to count, and its simplified pair
// (-ppout/-mapout) runs again. The seed of a failing instance is printed.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/BruteForcePaths.h"
#include "support/Run.h"

namespace {

using testsupport::runProgram;
using testsupport::TempDir;

const std::vector<std::vector<std::string>> kOptionSets = {
    {}, {"-key=visited"}, {"-engine=search"}, {"-bj"}, {"-no-cc"}, {"-no-pp_ve", "-no-pp_ee", "-no-pp_cs"},
};

struct RandomInstance {
    int nVertices = 0, source = 0, target = 0, bound = 0, nAux = 0;
    bool allPairs = false;  // every vertex a source, vertex v's variable arcs + v + 1
    std::vector<std::pair<int, int>> arcs;    // 0-based; arc a is variable a + 1
    std::vector<std::vector<int>> clauses;    // DIMACS; auxiliaries after the graph variables

    int graphVars() const { return static_cast<int>(arcs.size()) + (allPairs ? nVertices : 0); }

    std::string cnf() const {
        std::ostringstream o;
        o << "p cnf " << graphVars() + nAux << ' ' << clauses.size() << '\n';
        for (const auto& c : clauses) {
            for (int l : c) o << l << ' ';
            o << "0\n";
        }
        return o.str();
    }
    std::string map() const {
        std::ostringstream o;
        o << "p map " << nVertices << ' ' << arcs.size() << '\n';
        for (size_t a = 0; a < arcs.size(); a++) o << a + 1 << ' ' << arcs[a].first + 1 << ' ' << arcs[a].second + 1 << '\n';
        if (allPairs)
            for (int v = 0; v < nVertices; v++) o << "s " << arcs.size() + static_cast<size_t>(v) + 1 << ' ' << v + 1 << '\n';
        else
            o << "t " << source + 1 << ' ' << target + 1 << '\n';
        o << "l " << bound << '\n';
        return o.str();
    }
};

RandomInstance generate(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    RandomInstance r;
    r.nVertices = 1 + pick(5);
    const int m = 1 + pick(7);
    for (int a = 0; a < m; a++) {
        const int u = pick(r.nVertices);
        // One arc in six a self-loop; repeated pairs give parallel arcs.
        r.arcs.push_back({u, pick(6) == 0 ? u : pick(r.nVertices)});
    }
    r.source = pick(r.nVertices);
    r.target = pick(3) == 0 ? r.source : pick(r.nVertices);
    r.bound = pick(r.nVertices + 1);
    r.nAux = pick(4);
    r.allPairs = pick(4) == 0;
    // A literal over the graph variables: an arc's, or in all-pairs mode one
    // time in four a vertex's.
    auto arcLit = [&]() {
        const int x = r.allPairs && pick(4) == 0 ? m + 1 + pick(r.nVertices) : 1 + pick(m);
        return x * (pick(2) == 0 ? 1 : -1);
    };
    auto auxVar = [&]() { return r.graphVars() + 1 + pick(r.nAux); };
    // All pairs: some vertex is the source, as encodings say (every vertex
    // variable is mentioned).
    if (r.allPairs) {
        r.clauses.emplace_back();
        for (int v = 0; v < r.nVertices; v++) r.clauses.back().push_back(m + 1 + v);
    }
    const int nClauses = pick(7);
    for (int i = 0; i < nClauses; i++) {
        const int shape = pick(7);
        if (shape == 0) {
            r.clauses.push_back({arcLit()});                    // a unit on an arc
        } else if (shape == 1) {
            r.clauses.push_back({-(1 + pick(m)), 1 + pick(m)});  // one arc implies another
        } else if (shape == 2 && r.nAux > 0) {
            // An arc clause that an auxiliary may satisfy; with a unit on the
            // auxiliary (sometimes) it is satisfied at level 0.
            const int x = auxVar();
            r.clauses.push_back({x, arcLit(), arcLit()});
            if (pick(2) == 0) r.clauses.push_back({x});
        } else if (shape == 3 && r.nAux > 0) {
            // x defined as (a or b): elimination resolves it away.
            const int x = auxVar(), a = arcLit(), b = arcLit();
            r.clauses.push_back({-x, a, b});
            r.clauses.push_back({x, -a});
            r.clauses.push_back({x, -b});
        } else if (shape == 4 && r.nAux > 0) {
            r.clauses.push_back({pick(2) == 0 ? auxVar() : -auxVar(), arcLit()});  // a pure or mixed auxiliary
        } else {
            std::vector<int> c;
            const int len = 1 + pick(3);
            for (int k = 0; k < len; k++) c.push_back(arcLit());
            r.clauses.push_back(c);
        }
    }
    return r;
}

// The brute force's count: the map's simple paths from the source, any end,
// with the clauses checked as the truth says; arcs that no clause mentions
// removed and counted as factors 2.
mpz_class bruteCount(const RandomInstance& r) {
    testsupport::PathQuery q;
    q.g.nVertices = r.nVertices;
    q.g.arcs = r.arcs;
    q.source = r.allPairs ? -1 : r.source;
    q.target = -1;
    q.maxLen = r.bound;
    q.clauses = r.clauses;
    std::vector<char> mentioned(static_cast<size_t>(r.graphVars()) + 1, 0);
    for (const auto& c : r.clauses)
        for (int l : c)
            if (std::abs(l) <= r.graphVars()) mentioned[static_cast<size_t>(std::abs(l))] = 1;
    q.removed.assign(r.arcs.size(), 0);
    int free = 0;
    for (size_t a = 0; a < r.arcs.size(); a++)
        if (!mentioned[a + 1]) {
            q.removed[a] = 1;
            free++;
        }
    if (r.allPairs)
        for (int v = 0; v < r.nVertices; v++) q.vertexVar.push_back(static_cast<int>(r.arcs.size()) + v + 1);
    mpz_class count = testsupport::bruteForceCount(q);
    return count << free;
}

std::string countOf(const testsupport::RunResult& r) {
    const std::string prefix = "c complete path count ";
    for (const std::string& l : testsupport::lines(r.out))
        if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return "no count (status " + std::to_string(r.status) + "): " + r.err;
}

TEST(PathCountDifferential, RandomFormulasOverArcsAndAuxiliaries) {
    TempDir dir;
    const std::string cnf = dir.file("r.cnf"), map = dir.file("r.map");
    const std::string ppCnf = dir.file("pp.cnf"), ppMap = dir.file("pp.map");
    for (uint32_t seed = 1; seed <= 150; seed++) {
        const RandomInstance r = generate(seed);
        dir.write("r.cnf", r.cnf());
        dir.write("r.map", r.map());
        const std::string want = bruteCount(r).get_str();
        const std::string shown = "seed " + std::to_string(seed) + "\n" + r.cnf() + r.map();
        for (const auto& options : kOptionSets) {
            std::vector<std::string> args = options;
            if (r.allPairs) args.push_back("-allpairs");
            args.push_back(cnf);
            args.push_back(map);
            std::string named;
            for (const std::string& o : options) named += o + " ";
            ASSERT_EQ(countOf(runProgram(QUODREL_BIN, args)), want) << "options " << named << shown;
        }
        std::remove(ppMap.c_str());
        std::vector<std::string> args = {"-engine=search", "-ppout=" + ppCnf, "-mapout=" + ppMap, cnf, map};
        if (r.allPairs) args.insert(args.begin(), "-allpairs");
        const auto first = runProgram(QUODREL_BIN, args);
        if (first.out.find("outputing simplified graph map...done") == std::string::npos) continue;
        // The map's comment says whether the pair is an all-pairs one.
        std::vector<std::string> again = {ppCnf, ppMap};
        if (testsupport::readFile(ppMap).find("\ns ") != std::string::npos) again.insert(again.begin(), "-allpairs");
        ASSERT_EQ(countOf(runProgram(QUODREL_BIN, again)), want)
            << "the simplified pair, " << shown << testsupport::readFile(ppCnf) << testsupport::readFile(ppMap);
    }
}

}  // namespace
