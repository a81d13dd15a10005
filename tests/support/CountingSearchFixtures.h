// In-process fixtures for the counter tests: small path encodings built
// directly into a Quodrel::Instance (no files, no readers), the brute-force
// path count they are checked against, and a helper that counts with a given option set.
//
// Encodings (edge variables 0..m-1, in all-pairs mode vertex variables m..):
//  - SourceTarget: simple paths from s to t. At most one outgoing and one
//    incoming edge per vertex; no edge enters s or leaves t; a vertex other
//    than s and t that is entered must be left, one other than s that is left
//    must have been entered; s must be left (s != t).
//  - FromSource: simple paths from s of at most `bound` edges ending
//    anywhere (the trivial path included); the bound is the map's length line.
//  - AllPairs: every vertex may be the source (vertex variable true: nothing
//    enters it); at most one source; a vertex that is left must be entered or
//    be the source; optionally at least one source. Paths end anywhere and
//    have at most `bound` edges, or (toTarget) must end at t: nothing leaves
//    t, and a vertex other than t that is entered or is the source is left.
#ifndef QUODREL_TEST_COUNTING_SEARCH_FIXTURES_H
#define QUODREL_TEST_COUNTING_SEARCH_FIXTURES_H

#include <fcntl.h>
#include <gmpxx.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Config.h"
#include "search/Counter.h"
#include "support/BruteForcePaths.h"
#include "encode/PathEncoding.h"

namespace counterfx {

using Quodrel::ClauseList;
using Quodrel::Instance;
using Quodrel::LitList;

struct Graph {
    int n = 0;
    std::vector<std::pair<int, int>> arcs;  // directed; an undirected edge is two arcs
};

enum class Mode { SourceTarget, FromSource, AllPairs };

// Which encoding an instance uses: the fixtures' own (above), or the one of
// quodrel-encode (encode/PathEncoding.h), read through the real readers.
enum class Enc { Own, Encoder };

struct Spec {
    Mode mode = Mode::SourceTarget;
    int s = 0, t = 0;
    int bound = 0;            // FromSource / AllPairs: at most this many edges
    bool requireSource = true;  // AllPairs: at least one vertex is the source
    Enc enc = Enc::Own;         // Encoder: SourceTarget (bound 0: none) and AllPairs only
    bool toTarget = false;      // own AllPairs: paths must end at t (dead ends conflict)
};

inline Graph randomGraph(std::mt19937& rng, int n, double p, bool directed) {
    Graph g;
    g.n = n;
    std::uniform_real_distribution<double> u(0, 1);
    for (int a = 0; a < n; a++)
        for (int b = directed ? 0 : a + 1; b < n; b++) {
            if (a == b || u(rng) >= p) continue;
            g.arcs.push_back({a, b});
            if (!directed) g.arcs.push_back({b, a});
        }
    std::shuffle(g.arcs.begin(), g.arcs.end(), rng);
    return g;
}

// An n x n grid, vertex r*n+c, edges to the four neighbours (both directions).
inline Graph grid(int n) {
    Graph g;
    g.n = n * n;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            int v = r * n + c;
            if (c + 1 < n) g.arcs.push_back({v, v + 1}), g.arcs.push_back({v + 1, v});
            if (r + 1 < n) g.arcs.push_back({v, v + n}), g.arcs.push_back({v + n, v});
        }
    return g;
}

// ---- brute force, independent of the encodings (tests/support/BruteForcePaths.h)
inline uint64_t bruteCount(const Graph& g, const Spec& sp) {
    testsupport::PathQuery q;
    q.g.nVertices = g.n;
    q.g.arcs = g.arcs;
    switch (sp.mode) {
    case Mode::SourceTarget:  // s to t, at most `bound` edges when bound > 0
        q.source = sp.s;
        q.target = sp.t;
        q.maxLen = sp.bound > 0 ? sp.bound : -1;
        break;
    case Mode::FromSource:  // from s, ending anywhere, at most `bound` edges
        q.source = sp.s;
        q.target = -1;
        q.maxLen = sp.bound;
        break;
    case Mode::AllPairs:  // every source, ending anywhere or at t
        q.source = -1;
        q.target = sp.toTarget ? sp.t : -1;
        q.maxLen = sp.bound > 0 ? sp.bound : -1;
        break;
    }
    return testsupport::bruteForceCount(q).get_ui();
}

// ---- encoding into an Instance, in the readers' normal form
struct Builder {
    Instance& ins;
    std::vector<LitList> raw;
    explicit Builder(Instance& i) : ins(i) {}
    static Sat::Lit pos(int v) { return Sat::makeLit(v, false); }
    static Sat::Lit neg(int v) { return Sat::makeLit(v, true); }
    void add(LitList c) { raw.push_back(std::move(c)); }
    void atMostOne(const std::vector<int>& vs) {
        for (size_t i = 0; i < vs.size(); i++)
            for (size_t j = i + 1; j < vs.size(); j++) add({neg(vs[i]), neg(vs[j])});
    }
    // Normalises like the CNF reader: units first fix their variables; a
    // clause is sorted, loses false and repeated literals, and is dropped when
    // satisfied or tautological; an empty clause makes the formula unsat.
    void finish() {
        ins.assigns.assign(static_cast<size_t>(ins.nVars), Sat::LUndef);
        ins.units.clear();
        ins.clauses.clear();
        auto val = [&](Sat::Lit p) { return ins.assigns[static_cast<size_t>(Sat::var(p))] ^ Sat::sign(p); };
        // Clause k under the fixed values: false when it is satisfied,
        // otherwise true with its unassigned literals in c.
        auto reduce = [&](size_t k, LitList& c) {
            c.clear();
            for (Sat::Lit p : raw[k]) {
                if (val(p) == Sat::LTrue) return false;
                if (val(p) == Sat::LUndef) c.push_back(p);
            }
            return true;
        };
        bool changed = true;
        std::vector<char> done(raw.size(), 0);
        LitList c;
        while (changed) {  // fix units until none is left to fix
            changed = false;
            for (size_t k = 0; k < raw.size(); k++) {
                if (done[k]) continue;
                bool sat = !reduce(k, c);
                if (sat) {
                    done[k] = 1;
                } else if (c.empty()) {
                    ins.unsat = true;
                    done[k] = 1;
                } else if (c.size() == 1) {
                    ins.assigns[static_cast<size_t>(Sat::var(c[0]))] = Sat::lbool(static_cast<uint8_t>(Sat::sign(c[0])));
                    ins.units.push_back(c[0]);
                    done[k] = 1;
                    changed = true;
                }
            }
        }
        for (size_t k = 0; k < raw.size(); k++) {
            if (done[k] || !reduce(k, c)) continue;
            std::sort(c.begin(), c.end());
            c.erase(std::unique(c.begin(), c.end()), c.end());
            bool taut = false;
            for (size_t i = 1; i < c.size(); i++)
                if (Sat::var(c[i]) == Sat::var(c[i - 1])) taut = true;
            if (!taut) ins.clauses.push_back(c);
        }
        std::sort(ins.clauses.begin(), ins.clauses.end());
        ins.clauses.erase(std::unique(ins.clauses.begin(), ins.clauses.end()), ins.clauses.end());
    }
};

inline void encode(const Graph& g, const Spec& sp, Instance& ins) {
    int m = static_cast<int>(g.arcs.size());
    bool ap = sp.mode == Mode::AllPairs;
    ins.nVars = m + (ap ? g.n : 0);
    ins.nVertices = g.n;
    ins.nEdges = m;
    ins.nPVars = ins.nVars;
    ins.isGraphVar.assign(static_cast<size_t>(ins.nVars), true);
    ins.edges.clear();
    std::vector<std::vector<int>> out(static_cast<size_t>(g.n)), in(static_cast<size_t>(g.n));
    for (int e = 0; e < m; e++) {
        ins.edges.push_back({e, g.arcs[static_cast<size_t>(e)].first, g.arcs[static_cast<size_t>(e)].second});
        out[static_cast<size_t>(g.arcs[static_cast<size_t>(e)].first)].push_back(e);
        in[static_cast<size_t>(g.arcs[static_cast<size_t>(e)].second)].push_back(e);
    }
    ins.source = ap ? 0 : sp.s;
    ins.target = ap ? 0 : sp.t;
    ins.allPairs = ap;
    ins.maxPathLen = sp.mode == Mode::SourceTarget || sp.bound == 0 ? g.n : sp.bound;
    ins.vertexVar.clear();
    if (ap)
        for (int v = 0; v < g.n; v++) ins.vertexVar.push_back(m + v);

    Builder b(ins);
    for (int v = 0; v < g.n; v++) {
        b.atMostOne(out[static_cast<size_t>(v)]);
        b.atMostOne(in[static_cast<size_t>(v)]);
    }
    if (sp.mode == Mode::SourceTarget) {
        for (int e : in[static_cast<size_t>(sp.s)]) b.add({Builder::neg(e)});
        for (int e : out[static_cast<size_t>(sp.t)]) b.add({Builder::neg(e)});
        for (int v = 0; v < g.n; v++) {
            if (v == sp.s) continue;
            for (int f : out[static_cast<size_t>(v)]) {
                LitList c{Builder::neg(f)};
                for (int e : in[static_cast<size_t>(v)]) c.push_back(Builder::pos(e));
                b.add(c);
            }
            if (v == sp.t) continue;
            for (int e : in[static_cast<size_t>(v)]) {
                LitList c{Builder::neg(e)};
                for (int f : out[static_cast<size_t>(v)]) c.push_back(Builder::pos(f));
                b.add(c);
            }
        }
        if (sp.s != sp.t) {
            LitList c;
            for (int f : out[static_cast<size_t>(sp.s)]) c.push_back(Builder::pos(f));
            b.add(c);
        }
    } else if (sp.mode == Mode::FromSource) {
        for (int e : in[static_cast<size_t>(sp.s)]) b.add({Builder::neg(e)});
        for (int v = 0; v < g.n; v++) {
            if (v == sp.s) continue;
            for (int f : out[static_cast<size_t>(v)]) {
                LitList c{Builder::neg(f)};
                for (int e : in[static_cast<size_t>(v)]) c.push_back(Builder::pos(e));
                b.add(c);
            }
        }
    } else {
        std::vector<int> xs;
        for (int v = 0; v < g.n; v++) {
            int x = m + v;
            xs.push_back(x);
            for (int e : in[static_cast<size_t>(v)]) b.add({Builder::neg(x), Builder::neg(e)});
            for (int f : out[static_cast<size_t>(v)]) {
                LitList c{Builder::neg(f), Builder::pos(x)};
                for (int e : in[static_cast<size_t>(v)]) c.push_back(Builder::pos(e));
                b.add(c);
            }
        }
        if (sp.toTarget) {
            for (int f : out[static_cast<size_t>(sp.t)]) b.add({Builder::neg(f)});
            for (int v = 0; v < g.n; v++) {
                if (v == sp.t) continue;
                LitList leave{Builder::neg(m + v)};
                for (int f : out[static_cast<size_t>(v)]) leave.push_back(Builder::pos(f));
                b.add(leave);
                for (int e : in[static_cast<size_t>(v)]) {
                    LitList c{Builder::neg(e)};
                    for (int f : out[static_cast<size_t>(v)]) c.push_back(Builder::pos(f));
                    b.add(c);
                }
            }
        }
        b.atMostOne(xs);
        if (sp.requireSource) {
            LitList c;
            for (int x : xs) c.push_back(Builder::pos(x));
            b.add(c);
        }
    }
    b.finish();
}

// The CNF and graph map texts of quodrel-encode for a graph and the case's settings.
inline void encoderTexts(const Graph& g, const Spec& sp, std::string& cnf, std::string& map) {
    Encode::Graph eg;
    eg.nVertices = g.n;
    for (auto& a : g.arcs) eg.arcs.push_back({a.first, a.second});
    Encode::EncodeSettings set;
    set.allPairs = sp.mode == Mode::AllPairs;
    if (!set.allPairs) {
        set.source = sp.s;
        set.target = sp.t;
    }
    set.maxLen = sp.bound;
    Encode::Encoding enc = Encode::encodePaths(eg, set);
    std::ostringstream cs, ms;
    Encode::writeCnf(cs, enc, {});
    Encode::writeMap(ms, eg, enc, set, {});
    cnf = cs.str();
    map = ms.str();
}

// Sends standard output to /dev/null while in scope.
class QuietStdout {
    int saved;

public:
    QuietStdout() {
        fflush(stdout);
        saved = dup(1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        close(devnull);
    }
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};

// ---- counting with an option set
struct Options {
    std::string name = "default";
    bool cache = true;
    bool bj = false;
    double bjthd = 0.5;
    bool restart = false;
    bool rmvsatcl = true;
    int rmvsatclthd = 2;
    bool preprocess = false;  // run the preprocessor (with the settings below)
    int ppreps = 20;
    bool ppve = true;
    bool ppee = true;
    double pptimelim = 120;
    uint64_t cacheBytes = 0;  // > 0: cache budget in bytes (forces reductions)
    bool progress = false;
    int szLBDQueue = 0;  // > 0: size of the restart LBD queue
    double K = 0;        // > 0: restart constant
};

inline Quodrel::Configuration makeConfig(const Options& o, bool allPairs) {
    Quodrel::Configuration c;
    c.useCache = o.cache;
    c.backjump = o.bj;
    c.bjThreshold = o.bjthd;
    c.restart = o.restart;
    c.removeSatClauses = o.rmvsatcl;
    c.removeSatisfiedThd = o.rmvsatclthd;
    c.allPairs = allPairs;
    c.progress = o.progress;
    c.reps = o.ppreps;
    c.doElim = o.ppve;
    c.doEquiv = o.ppee;
    c.timeLimit = o.pptimelim;
    return c;
}

struct CountResult {
    mpz_class count;
    bool satisfiable = false;
    bool complete = false;
    uint64_t nonAsserting = 0, backjumps = 0, restarts = 0, permanentConflicts = 0, clampedBackjumps = 0,
             droppedSources = 0, emptySelections = 0, cacheReductions = 0, cacheHits = 0, simpDbs = 0, conflicts = 0;
};

// Runs one count on a fresh counter. Counters are never torn down in the
// program; here they are destroyed normally, which the destructor supports.
inline CountResult countWith(const Graph& g, const Spec& sp, const Options& o) {
    Quodrel::Configuration cfg = makeConfig(o, sp.mode == Mode::AllPairs);
    Quodrel::Counter c(cfg);
    if (o.szLBDQueue > 0) c.lbdQueue.initSize(o.szLBDQueue);
    if (o.K > 0) c.K = o.K;
    if (sp.enc == Enc::Encoder) {
        std::string cnf, map;
        encoderTexts(g, sp, cnf, map);
        std::istringstream ci(cnf), mi(map);
        c.instance.loadCNF(ci);
        c.instance.loadGraph(mi, sp.mode == Mode::AllPairs);
    } else {
        encode(g, sp, c.instance);
    }
    c.state = 1;
    CountResult r;
    if (o.preprocess) {
        QuietStdout quiet;  // the preprocessor's log lines
        if (c.preprocess()) {
            r.count = c.count;
            r.satisfiable = c.satisfiable;
            r.complete = true;
            return r;
        }
    } else {
        c.state = 2;
    }
    c.cacheBytesOverride = o.cacheBytes;
    r.complete = c.countPaths();
    r.count = c.satisfiable ? c.count : mpz_class(0);
    r.satisfiable = c.satisfiable;
    r.nonAsserting = c.nonAssertingConflicts;
    r.backjumps = c.backjumps;
    r.restarts = c.countRestarts;
    r.permanentConflicts = c.permanentConflicts;
    r.clampedBackjumps = c.clampedBackjumps;
    r.droppedSources = c.droppedSources;
    r.emptySelections = c.emptySelections;
    r.cacheReductions = c.cache.reductions;
    r.cacheHits = c.cache.hits;
    r.simpDbs = c.simpDbCount;
    r.conflicts = c.conflicts;
    return r;
}

}  // namespace counterfx

#endif
