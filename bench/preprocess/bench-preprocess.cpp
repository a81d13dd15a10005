// Preprocessing benchmark: runs Simplify on generated instances of
// thousands of variables and prints, per instance, the sizes before and
// after and the median CPU time of Simplify over several runs.
//
//   bench-preprocess [-seed=S] [-runs=R] [-scale=K] [-verbose] [CNF MAP]...
//
// -scale multiplies the sizes of the generated instances; -verbose shows the
// preprocessor's own log (ppverb 1). Each CNF MAP pair (for instance written
// by quodrel-encode) is read with the program's readers and measured too.
//
// Instances (all with a graph tied to the graph variables):
//   rand3-N     random 3-CNF over N variables at clause ratio 3.5, a fifth
//               of the variables are edge variables of a random graph
//   grid-WxH    a simple-path encoding of a W x H grid (edges right and
//               down, source top-left): per vertex a "reached" variable
//               defined by its in-edges, at most one in-edge and one
//               out-edge (sequential counters, auxiliary variables), and an
//               out-edge only from a reached vertex
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "io/Instance.h"
#include "preprocessor/Preprocessor.h"
#include "utils/System.h"

namespace {

using Quodrel::Instance;
using Sat::Lit;

struct Builder {
    Instance in;
    int newVar() {
        in.isGraphVar.push_back(false);
        in.assigns.push_back(Sat::LUndef);
        return in.nVars++;
    }
    void add(std::vector<Lit> c) {
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        for (size_t i = 1; i < c.size(); i++)
            if (Sat::var(c[i]) == Sat::var(c[i - 1])) return;
        if (c.size() == 1) {
            in.units.push_back(c[0]);
            return;
        }
        in.clauses.push_back(c);
    }
    // At most one of `lits` true, by a sequential counter.
    void atMostOne(const std::vector<Lit>& lits) {
        if (lits.size() < 2) return;
        std::vector<Lit> s;
        for (size_t i = 0; i + 1 < lits.size(); i++) s.push_back(Sat::makeLit(newVar()));
        for (size_t i = 0; i + 1 < lits.size(); i++) {
            add({~lits[i], s[i]});
            if (i > 0) {
                add({~s[i - 1], s[i]});
                add({~lits[i], ~s[i - 1]});
            }
        }
        add({~lits.back(), ~s.back()});
    }
    void edge(int var, int from, int to) {
        in.isGraphVar[var] = true;
        in.edges.push_back(Quodrel::Edge{var, from, to});
    }
    void finish() {
        in.nEdges = static_cast<int>(in.edges.size());
        in.nPVars = 0;
        for (bool b : in.isGraphVar) in.nPVars += b;
    }
};

Instance random3(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    Builder b;
    for (int v = 0; v < n; v++) b.newVar();
    const int m = static_cast<int>(3.5 * n);
    for (int i = 0; i < m; i++) {
        std::vector<Lit> c;
        for (int k = 0; k < 3; k++) c.push_back(Sat::makeLit(static_cast<int>(rng() % n), rng() % 2));
        b.add(c);
    }
    const int nv = std::max(2, n / 10);
    b.in.nVertices = nv;
    b.in.target = nv - 1;
    b.in.maxPathLen = nv;
    for (int v = 0; v < n; v += 5) b.edge(v, static_cast<int>(rng() % nv), static_cast<int>(rng() % nv));
    b.finish();
    return b.in;
}

Instance grid(int w, int h) {
    Builder b;
    const int nv = w * h;
    std::vector<std::vector<Lit>> in(nv), out(nv);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int v = y * w + x;
            if (x + 1 < w) {
                int e = b.newVar();
                b.edge(e, v, v + 1);
                out[v].push_back(Sat::makeLit(e));
                in[v + 1].push_back(Sat::makeLit(e));
            }
            if (y + 1 < h) {
                int e = b.newVar();
                b.edge(e, v, v + w);
                out[v].push_back(Sat::makeLit(e));
                in[v + w].push_back(Sat::makeLit(e));
            }
        }
    std::vector<Lit> reached(nv);
    for (int v = 0; v < nv; v++) reached[v] = Sat::makeLit(b.newVar());
    b.add({reached[0]});
    for (int v = 1; v < nv; v++) {
        // reached(v) <-> one of the in-edges
        std::vector<Lit> def = {~reached[v]};
        for (Lit e : in[v]) {
            def.push_back(e);
            b.add({~e, reached[v]});
        }
        b.add(def);
    }
    for (int v = 0; v < nv; v++) {
        b.atMostOne(in[v]);
        b.atMostOne(out[v]);
        for (Lit e : out[v]) b.add({~e, reached[v]});
    }
    b.in.nVertices = nv;
    b.in.source = 0;
    b.in.target = nv - 1;
    b.in.maxPathLen = w + h;
    b.finish();
    return b.in;
}

struct Row {
    std::string name;
    int vars0, cls0, pvars0;
    int vars1, cls1, pvars1, fvars, lrnts;
    bool unsat;
    double seconds;
};

Row measure(const std::string& name, const Instance& original, int runs, bool verbose) {
    Row r{name, original.nVars, static_cast<int>(original.clauses.size()), original.nPVars, 0, 0, 0, 0, 0, false, 0};
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        Instance in = original;
        Vantrel::PreprocessorSettings settings;
        settings.timeLimit = 1e9;
        settings.verb = verbose ? 1 : 0;
        Vantrel::Preprocessor pp(settings);
        fflush(stdout);
        int saved = dup(1);
        if (!verbose && freopen("/dev/null", "w", stdout) == nullptr) return r;
        double t0 = Sat::cpuTime();
        pp.Simplify(&in);
        double t1 = Sat::cpuTime();
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        times.push_back(t1 - t0);
        r.vars1 = in.nVars;
        r.cls1 = static_cast<int>(in.clauses.size());
        r.pvars1 = in.nPVars;
        r.fvars = in.nFreeVars;
        r.lrnts = static_cast<int>(in.learnts.size());
        r.unsat = in.unsat;
    }
    std::sort(times.begin(), times.end());
    r.seconds = times[times.size() / 2];
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t seed = 1;
    int runs = 3, scale = 1;
    bool verbose = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "-seed=", 6) == 0)
            seed = static_cast<uint32_t>(std::strtoul(argv[i] + 6, nullptr, 10));
        else if (std::strncmp(argv[i], "-runs=", 6) == 0)
            runs = std::max(1, std::atoi(argv[i] + 6));
        else if (std::strncmp(argv[i], "-scale=", 7) == 0)
            scale = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "-verbose") == 0)
            verbose = true;
        else
            files.push_back(argv[i]);
    }
    if (files.size() % 2 != 0) {
        fprintf(stderr, "usage: %s [-seed=S] [-runs=R] [-scale=K] [-verbose] [CNF MAP]...\n", argv[0]);
        return 1;
    }

    std::vector<std::pair<std::string, Instance>> instances;
    for (int n : {2000, 5000, 10000})
        instances.push_back({"rand3-" + std::to_string(n * scale), random3(n * scale, seed)});
    for (int s : {10, 20, 30}) {
        int w = s * scale;
        instances.push_back({"grid-" + std::to_string(w) + "x" + std::to_string(w), grid(w, w)});
    }
    for (size_t i = 0; i < files.size(); i += 2) {
        std::ifstream cnf(files[i]), map(files[i + 1]);
        if (!cnf || !map) {
            fprintf(stderr, "quodrel: %s: cannot open\n", (!cnf ? files[i] : files[i + 1]).c_str());
            return 1;
        }
        Instance in;
        try {
            in.loadCNF(cnf);
            in.loadGraph(map, false);
        } catch (const std::exception& e) {
            fprintf(stderr, "quodrel: %s: %s\n", files[i].c_str(), e.what());
            return 1;
        }
        std::string name = files[i].substr(files[i].find_last_of('/') + 1);
        instances.push_back({name, in});
    }

    printf("seed %u, median of %d runs\n", seed, runs);
    printf("%-14s %8s %8s %7s | %8s %8s %7s %6s %7s %5s | %9s\n", "instance", "vars", "cls", "pvars", "vars'",
           "cls'", "pvars'", "fvars", "lrnts'", "unsat", "simplify");
    for (auto& [name, in] : instances) {
        Row r = measure(name, in, runs, verbose);
        printf("%-14s %8d %8d %7d | %8d %8d %7d %6d %7d %5s | %8.2fs\n", r.name.c_str(), r.vars0, r.cls0, r.pvars0,
               r.vars1, r.cls1, r.pvars1, r.fvars, r.lrnts, r.unsat ? "yes" : "no", r.seconds);
        fflush(stdout);
    }
    return 0;
}
