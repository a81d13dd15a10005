// quodrel-split: writes cubes that partition the paths of a quodrel instance
// into a requested number of parts, one cube per line, for independent runs
// ("quodrel -cube=LINE" or "quodrel -cubes=FILE -cube-index=N") whose counts
// quodrel-sum adds up.
//
// The parts are the leaves of a binary decision tree that follows the
// counter's own walk. A node is a list of decisions; after unit propagation
// of the formula the node has a path: from the source (in all-pairs mode the
// vertex whose variable is true) along the arcs that are true. A node is
// split on the first unassigned arc leaving the path's end vertex, into
// "arc true" (the path grows by one arc) and "arc false" (the end vertex
// loses a way out). In all-pairs mode a node without a source is split on
// the first unassigned vertex variable the same way. Each model of the
// formula agrees with exactly one child, so the leaves partition the models
// (the paths) whatever the encoding is: a path that ends before the depth
// reached elsewhere is simply a leaf whose end vertex has no arc left to
// split on. A child whose propagation conflicts has no model and is
// dropped (that is where the solver core earns its keep), and so is one
// whose true arcs do not form a simple path (no path agrees with it). A cube
// lists the node's path first, the source in all-pairs mode and every arc,
// also those propagation implied (they change no model), then the arcs and
// sources decided false: the true arcs of a cube form a path prefix from the
// source, which quodrel requires, and the rest are arcs and sources made
// false, so the formula stays a plain path encoding.
//
// Balance: the leaf with the largest estimate is split until there are as
// many leaves as parts requested. The estimate is Knuth's random-walk
// estimate of the size of the depth-first tree of simple paths that extend
// the node's path (in the graph without the path's vertices and without the
// arcs the node made false, within the length bound, stopping at the target
// in source-to-target mode), averaged over -walks walks. The counter's work
// with its cache grows far slower than that tree, but the two tend to rank
// parts alike, which is all the greedy split needs. Parts are written largest
// estimate first, so that a scheduler that starts jobs in file order (GNU
// parallel, a Slurm array) does not start a big part last.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <queue>
#include <string>
#include <vector>

#include "app/EngineChoice.h"
#include "io/Instance.h"
#include "io/OutputFile.h"
#include "io/cube.h"
#include "solver/Solver.h"
#include "tools/StandardOutput.h"
#include "utils/Options.h"
#include "utils/Report.h"
#include "utils/SplitMix.h"

using namespace Quodrel;

static const char* kUsage =
    "USAGE: %s [options] <input-CNFfile> <input-GraphMapfile> [<output-cubes-file>]\n"
    "\n"
    "Writes cubes (one per line, DIMACS literals separated by commas) that partition the\n"
    "paths of the instance: 'quodrel -cube=LINE CNF MAP' counts the paths of one part, and\n"
    "the parts' counts add up to the full count (see quodrel-sum). Without an output file\n"
    "(or with '-') the cubes go to standard output.\n";

static const char* cat = "SPLIT";
static Sat::IntOption opt_parts(cat, "parts", "Number of parts to aim at.", 16, Sat::IntRange(1, 100000000));
static Sat::BoolOption opt_split_allpairs(cat, "allpairs", "All-pairs instance (as quodrel -allpairs).", false);
static Sat::IntOption opt_walks(cat, "walks", "Random walks per size estimate.", 64, Sat::IntRange(1, 1000000));
static Sat::IntOption opt_split_seed(cat, "seed", "Seed of the random walks.", 1, Sat::IntRange(INT32_MIN, INT32_MAX));

namespace {

struct SplitMix64 {
    uint64_t s;
    explicit SplitMix64(uint64_t seed) : s(seed) {}
    uint64_t next() { return splitMix64(s); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

struct Node {
    std::vector<Sat::Lit> decisions;
    double estimate = 0;
    bool terminal = false;  // nothing left to split on
    Sat::Lit branch = Sat::LitUndef;
    std::vector<Sat::Lit> prefix;  // the source (all pairs) and the arcs of the path, implied ones too
};

class Splitter {
public:
    Splitter(const Instance& inst, int walks, uint64_t seed) : in(inst), walks(walks), rng(seed) {
        outArcs.resize(static_cast<size_t>(in.nVertices));
        for (const Edge& e : in.edges) outArcs[static_cast<size_t>(e.from)].push_back(e);
        visited.assign(static_cast<size_t>(in.nVertices), 0);
        for (int v = 0; v < in.nVars; v++) solver.newVar();
        rootOk = !in.unsat;
        Sat::vec<Sat::Lit> lits;
        for (Sat::Lit p : in.units) {
            if (!rootOk) break;
            lits.clear();
            lits.push(p);
            rootOk = solver.addClause_(lits);
        }
        for (const LitList& c : in.clauses) {
            if (!rootOk) break;
            lits.clear();
            for (Sat::Lit p : c) lits.push(p);
            rootOk = solver.addClause_(lits);
        }
        if (rootOk) rootOk = solver.propagate() == Sat::CRefUndef;
    }

    // Propagates the node's decisions and fills its estimate, its branch
    // literal and its terminal flag. False when propagation refutes it.
    bool evaluate(Node& node) {
        if (!rootOk) return false;
        solver.newDecisionLevel();
        bool ok = true;
        for (Sat::Lit p : node.decisions) {
            if (solver.value(p) == Sat::LFalse) {
                ok = false;
                break;
            }
            if (solver.value(p) == Sat::LUndef) solver.uncheckedEnqueue(p);
        }
        if (ok) ok = solver.propagate() == Sat::CRefUndef;
        if (ok) ok = describe(node);
        solver.cancelUntil(0);
        return ok;
    }

private:
    const Instance& in;
    int walks;
    SplitMix64 rng;
    Sat::Solver solver;
    bool rootOk = true;
    std::vector<std::vector<Edge>> outArcs;
    std::vector<char> visited;
    std::vector<int> walkMarks;

    bool isTrue(int var) const { return solver.value(var) == Sat::LTrue; }
    bool isFalse(int var) const { return solver.value(var) == Sat::LFalse; }

    // Follows the node's path and picks what to split on next. False when
    // the true arcs do not form a simple path from the source: no path
    // agrees with the node.
    bool describe(Node& node) {
        node.terminal = true;
        node.branch = Sat::LitUndef;
        node.estimate = 1;
        node.prefix.clear();
        std::vector<int> path;
        int start = -1;
        if (in.allPairs) {
            for (int v = 0; v < in.nVertices && start < 0; v++)
                if (isTrue(in.vertexVar[static_cast<size_t>(v)])) start = v;
            if (start < 0) {
                // No source yet: split on the first vertex that may still be one.
                double total = 0;
                for (int v = 0; v < in.nVertices; v++) {
                    int x = in.vertexVar[static_cast<size_t>(v)];
                    if (isFalse(x)) continue;
                    if (node.branch == Sat::LitUndef) node.branch = Sat::makeLit(x);
                    path.assign(1, v);
                    total += estimateFrom(path);
                }
                node.terminal = node.branch == Sat::LitUndef;
                node.estimate = std::max(total, 1.0);
                return true;
            }
            node.prefix.push_back(Sat::makeLit(in.vertexVar[static_cast<size_t>(start)]));
        } else {
            start = in.source;
        }
        path.push_back(start);
        visited[static_cast<size_t>(start)] = 1;
        bool broken = false;  // true arcs that do not form a simple path
        for (;;) {
            int end = path.back();
            if (!in.allPairs && end == in.target) break;
            if (in.maxPathLen > 0 && static_cast<int>(path.size()) - 1 >= in.maxPathLen) break;
            const Edge* next = nullptr;
            Sat::Lit open = Sat::LitUndef;
            for (const Edge& e : outArcs[static_cast<size_t>(end)]) {
                if (isTrue(e.var) && next == nullptr) next = &e;
                if (solver.value(e.var) == Sat::LUndef && open == Sat::LitUndef) open = Sat::makeLit(e.var);
            }
            if (next != nullptr) {
                if (visited[static_cast<size_t>(next->to)]) {
                    broken = true;
                    break;
                }
                visited[static_cast<size_t>(next->to)] = 1;
                path.push_back(next->to);
                node.prefix.push_back(Sat::makeLit(next->var));
                continue;
            }
            node.branch = open;
            break;
        }
        for (int v : path) visited[static_cast<size_t>(v)] = 0;
        if (broken) return false;
        node.terminal = node.branch == Sat::LitUndef;
        if (!node.terminal) node.estimate = estimateFrom(path);
        return true;
    }

    // Knuth's estimate of the number of nodes of the depth-first tree of
    // simple paths that extend `path`, averaged over `walks` random walks.
    double estimateFrom(const std::vector<int>& path) {
        const double cap = 1e300;
        for (int v : path) visited[static_cast<size_t>(v)] = 1;
        std::vector<int> choices;
        double sum = 0;
        for (int w = 0; w < walks; w++) {
            int cur = path.back();
            int len = static_cast<int>(path.size()) - 1;
            double weight = 1, size = 1;
            walkMarks.clear();
            for (;;) {
                if (!in.allPairs && cur == in.target) break;
                if (in.maxPathLen > 0 && len >= in.maxPathLen) break;
                choices.clear();
                for (const Edge& e : outArcs[static_cast<size_t>(cur)])
                    if (!visited[static_cast<size_t>(e.to)] && !isFalse(e.var)) choices.push_back(e.to);
                if (choices.empty()) break;
                weight = std::min(cap, weight * static_cast<double>(choices.size()));
                size = std::min(cap, size + weight);
                cur = choices[static_cast<size_t>(rng.below(static_cast<int>(choices.size())))];
                visited[static_cast<size_t>(cur)] = 1;
                walkMarks.push_back(cur);
                len++;
            }
            for (int v : walkMarks) visited[static_cast<size_t>(v)] = 0;
            sum = std::min(cap, sum + size);
        }
        for (int v : path) visited[static_cast<size_t>(v)] = 0;
        return sum / walks;
    }
};

struct ByEstimate {
    const std::vector<Node>* nodes;
    bool operator()(int a, int b) const {
        return (*nodes)[static_cast<size_t>(a)].estimate < (*nodes)[static_cast<size_t>(b)].estimate;
    }
};

int dimacs(Sat::Lit p) { return Sat::sign(p) ? -(Sat::var(p) + 1) : Sat::var(p) + 1; }

}  // namespace

// A count that quodrel gives to the frontier engine is not divided by
// cubes: the engine sweeps the whole graph for every part, so N parts cost
// about N times one run. The user hears it before starting them.
static void warnWhenSplittingMultipliesTheWork(const char* cnfPath, const char* mapPath, bool allPairs, int parts) {
    if (parts < 2) return;
    Quodrel::Instance in;
    in.loadFiles(cnfPath, mapPath, allPairs);
    const Quodrel::EngineChoice choice = Quodrel::chooseEngine(in, Quodrel::EngineRequest());
    if (choice.kind != Quodrel::EngineKind::Frontier) return;
    report("", 0,
           "warning: quodrel counts this instance with the frontier engine, which sweeps the whole graph for "
           "every part: " + std::to_string(parts) + " parts cost about " + std::to_string(parts) +
               " times one run. Count it in one run instead (quodrel -threads=N uses N cores); splitting "
               "divides the work of the counting search (quodrel -engine=search on each part)");
}

int main(int argc, char** argv) {
    setProgramName("quodrel-split");
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel-split %s\n", QUODREL_VERSION);
            return finishStandardOutput(0);
        }
    Sat::setUsageHelp(kUsage);
    try {
        // "-" as the cubes file is standard output; the option parser would
        // take it for an unknown option.
        static char stdoutArg[] = "\x01stdout";
        for (int i = 1; i < argc; i++)
            if (strcmp(argv[i], "-") == 0) argv[i] = stdoutArg;
        Sat::parseOptions(argc, argv, true);
        if (argc < 3 || argc > 4) {
            fprintf(stderr, kUsage, argv[0]);
            return 1;
        }
        if (argv[1] == stdoutArg || argv[2] == stdoutArg) {
            report("", 0, "the CNF and the map are read from files: '-' (standard input) is not one");
            return 1;
        }
        if (argc == 4 && argv[3] == stdoutArg) argc = 3;
        Instance instance;
        {
            std::ifstream cnf(argv[1]), map(argv[2]);
            if (!cnf.is_open() || !map.is_open()) {
                report(cnf.is_open() ? argv[2] : argv[1], 0, "cannot open the file");
                return 1;
            }
            instance.loadCNF(cnf, argv[1]);
            instance.loadGraph(map, opt_split_allpairs, argv[2]);
        }

        warnWhenSplittingMultipliesTheWork(argv[1], argv[2], opt_split_allpairs, opt_parts);

        Splitter splitter(instance, opt_walks, static_cast<uint64_t>(static_cast<int>(opt_split_seed)));
        std::vector<Node> nodes(1);
        std::vector<int> leaves;  // indices of the current leaves
        bool rootAlive = splitter.evaluate(nodes[0]);
        if (rootAlive) leaves.push_back(0);

        ByEstimate cmp{&nodes};
        std::priority_queue<int, std::vector<int>, ByEstimate> open(cmp);
        if (rootAlive && !nodes[0].terminal) open.push(0);
        std::vector<char> split(1, 0);
        size_t live = leaves.size();
        int refuted = 0;
        while (live < static_cast<size_t>(static_cast<int>(opt_parts)) && !open.empty()) {
            int parent = open.top();
            open.pop();
            split[static_cast<size_t>(parent)] = 1;
            live--;
            for (int side = 0; side < 2; side++) {
                Node child;
                child.decisions = nodes[static_cast<size_t>(parent)].decisions;
                Sat::Lit b = nodes[static_cast<size_t>(parent)].branch;
                child.decisions.push_back(side == 0 ? b : ~b);
                if (!splitter.evaluate(child)) {
                    refuted++;
                    continue;
                }
                nodes.push_back(std::move(child));
                split.push_back(0);
                int id = static_cast<int>(nodes.size()) - 1;
                leaves.push_back(id);
                live++;
                if (!nodes.back().terminal) open.push(id);
            }
        }

        std::vector<int> parts;
        for (int id : leaves)
            if (!split[static_cast<size_t>(id)]) parts.push_back(id);
        std::stable_sort(parts.begin(), parts.end(), [&](int a, int b) {
            return nodes[static_cast<size_t>(a)].estimate > nodes[static_cast<size_t>(b)].estimate;
        });

        // Hands each line to `put`.
        auto writeCubes = [&](auto put) {
            if (parts.empty()) {
                // Propagation refutes the whole formula: one empty cube, whose run reports 0.
                put("\n");
            }
            for (int id : parts) {
                // The path first (with the arcs propagation implied, so that the
                // cube shows the whole prefix), then the other decisions.
                const Node& node = nodes[static_cast<size_t>(id)];
                std::vector<int> lits;
                for (Sat::Lit p : node.prefix) lits.push_back(dimacs(p));
                for (Sat::Lit p : node.decisions)
                    if (std::find(node.prefix.begin(), node.prefix.end(), p) == node.prefix.end())
                        lits.push_back(dimacs(p));
                put(cubeText(lits, ',') + "\n");
            }
        };
        if (argc == 4) {
            try {
                OutputFile file(argv[3]);
                writeCubes([&](const std::string& line) { file.stream() << line; });
                file.close();
            } catch (const OutputError& e) {
                fprintf(stderr, "%s\n", e.what());
                return 1;
            }
        } else {
            writeCubes(writeStandardOutput);
            if (!checkStandardOutput()) return 1;
        }
        double largest = parts.empty() ? 0 : nodes[static_cast<size_t>(parts.front())].estimate;
        double smallest = parts.empty() ? 0 : nodes[static_cast<size_t>(parts.back())].estimate;
        fprintf(stderr,
                "c o quodrel-split: %zu parts (%d requested), %d refuted by propagation; estimated tree size "
                "per part %.3g to %.3g\n",
                std::max<size_t>(parts.size(), 1), static_cast<int>(opt_parts), refuted, smallest, largest);
        return 0;
    } catch (const InputError& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::invalid_argument& e) {
        // The readers' messages name the program, the file and the line.
        fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        report("", 0, "out of memory");
        return 1;
    }
}
