// In-process fuzz target: a whole count against a brute force. The bytes
// build a tiny graph map (2 to 5 vertices, up to 7 arcs, parallel arcs and
// self-loops included, a source, a target and a bound) and a tiny CNF over
// its arc variables and up to two auxiliaries; the count runs as quodrel
// runs it (the engine choice, the recognition of an undeclared formula, the
// engines in order, the counting search with simplification), under the
// option set the first byte picks, and must equal the count of the README's
// semantics: a simple path from the source within the bound counts once
// when the formula has a model with its arcs true and every other arc false
// (auxiliaries existential), and an arc variable that no clause mentions
// doubles the count.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "app/EngineChoice.h"
#include "frontier/FrontierEngine.h"
#include "graph/GraphEngine.h"
#include "search/Counter.h"
#include "search/SearchEngine.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    int next(int modulus) { return at < size ? data[at++] % modulus : 0; }
};

struct Case {
    int n = 0, source = 0, target = 0, bound = 0, nAux = 0;
    std::vector<int> from, to;           // arc a is variable a + 1
    std::vector<std::vector<int>> clauses;  // DIMACS literals
    int nVars() const { return static_cast<int>(from.size()) + nAux; }
};

Case readCase(Bytes& b) {
    Case c;
    c.n = 2 + b.next(4);
    const int m = 1 + b.next(7);
    for (int a = 0; a < m; a++) {
        c.from.push_back(b.next(c.n));
        c.to.push_back(b.next(c.n));
    }
    c.target = b.next(c.n);
    c.bound = 1 + b.next(c.n);
    c.nAux = b.next(3);
    const int nClauses = b.next(7);
    for (int i = 0; i < nClauses; i++) {
        std::vector<int> cl;
        const int len = 1 + b.next(3);
        for (int k = 0; k < len; k++) {
            const int v = 1 + b.next(c.nVars());
            cl.push_back(b.next(2) ? v : -v);
        }
        c.clauses.push_back(cl);
    }
    return c;
}

std::string cnfText(const Case& c) {
    std::string s = "p cnf " + std::to_string(c.nVars()) + " " + std::to_string(c.clauses.size()) + "\n";
    for (const auto& cl : c.clauses) {
        for (int l : cl) s += std::to_string(l) + " ";
        s += "0\n";
    }
    return s;
}

std::string mapText(const Case& c) {
    std::string s = "p map " + std::to_string(c.n) + " " + std::to_string(c.from.size()) + "\n";
    for (size_t a = 0; a < c.from.size(); a++)
        s += std::to_string(a + 1) + " " + std::to_string(c.from[a] + 1) + " " + std::to_string(c.to[a] + 1) + "\n";
    s += "t " + std::to_string(c.source + 1) + " " + std::to_string(c.target + 1) + "\nl " +
         std::to_string(c.bound) + "\n";
    return s;
}

// The README's count, by enumeration.
class Brute {
public:
    explicit Brute(const Case& c) : c(c), value(static_cast<size_t>(c.nVars()) + 1, 0) {
        for (const auto& cl : c.clauses)
            for (int l : cl) mentioned.insert(std::abs(l));
    }
    mpz_class count() {
        std::vector<char> onPath(static_cast<size_t>(c.n), 0);
        onPath[static_cast<size_t>(c.source)] = 1;
        paths = 0;
        walk(c.source, 0, onPath);
        mpz_class total = paths;
        for (size_t a = 0; a < c.from.size(); a++)
            if (!mentioned.count(static_cast<int>(a) + 1)) total *= 2;
        return total;
    }

private:
    bool model() {
        for (int mask = 0; mask < (1 << c.nAux); mask++) {
            for (int x = 0; x < c.nAux; x++) value[c.from.size() + 1 + static_cast<size_t>(x)] = (mask >> x) & 1;
            bool all = true;
            for (const auto& cl : c.clauses) {
                bool sat = false;
                for (int l : cl) sat = sat || (value[static_cast<size_t>(std::abs(l))] != 0) == (l > 0);
                all = all && sat;
            }
            if (all) return true;
        }
        return false;
    }
    void walk(int v, int length, std::vector<char>& onPath) {
        if (model()) paths += 1;
        if (length == c.bound) return;
        for (size_t a = 0; a < c.from.size(); a++) {
            const int w = c.to[a];
            if (c.from[a] != v || onPath[static_cast<size_t>(w)] || !mentioned.count(static_cast<int>(a) + 1)) continue;
            onPath[static_cast<size_t>(w)] = 1;
            value[a + 1] = 1;
            walk(w, length + 1, onPath);
            value[a + 1] = 0;
            onPath[static_cast<size_t>(w)] = 0;
        }
    }

    const Case& c;
    std::set<int> mentioned;
    std::vector<char> value;  // per variable (1-based)
    mpz_class paths;
};

// The count as the driver runs it (app/CountRun.cpp), without its lines.
mpz_class quodrelCount(const Case& c, int options) {
    Quodrel::Instance in;
    std::istringstream cnf(cnfText(c)), map(mapText(c));
    in.load(cnf, map, false);
    Quodrel::EngineRequest request;
    if (options & 1) request.engineMode = "search";
    if (options & 2) request.keyMode = "visited";
    Quodrel::EngineChoice choice = Quodrel::chooseEngine(in, request);
    volatile bool never = false;
    for (Quodrel::EngineKind kind : choice.order()) {
        std::unique_ptr<Quodrel::Engine> engine;
        std::unique_ptr<Quodrel::Counter> counter;
        if (kind == Quodrel::EngineKind::Frontier) {
            Quodrel::FrontierEngineSettings fs;
            fs.budgetBytes = 64u << 20;
            fs.quiet = true;
            engine.reset(new Quodrel::FrontierEngine(choice.problem, choice.plan, fs, &never));
        } else if (kind == Quodrel::EngineKind::Graph) {
            Quodrel::GraphEngineSettings gs;
            gs.cacheBytes = 64u << 20;
            gs.quiet = true;
            engine.reset(new Quodrel::GraphEngine(choice.problem, gs, &never));
        } else {
            Quodrel::CountingSettings settings;
            settings.cacheSize = 64;
            settings.backjump = (options & 4) != 0;
            settings.useCache = (options & 8) == 0;
            counter.reset(new Quodrel::Counter(settings));
            counter->setInterruptFlag(&never);
            counter->instance = in;
            counter->state = 1;
            counter->targetCut = choice.targetCut;
            counter->leafCheck = choice.leafCheck;
            counter->residualKey = choice.residualKey && choice.leafCheck;
            counter->keyRaceAllowed = counter->residualKey && choice.keyRace;
            if (counter->preprocess()) return counter->satisfiable ? counter->count : mpz_class(0);
            engine.reset(new Quodrel::SearchEngine(*counter));
        }
        Quodrel::EngineResult r = engine->count();
        if (r.status == Quodrel::EngineResult::Status::Complete) return r.count;
        if (r.status == Quodrel::EngineResult::Status::Interrupted) fuzzcheck::finding("a count stopped by itself");
    }
    fuzzcheck::finding("every engine gave up");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Bytes b{data, size};
    const int options = b.next(16);
    const Case c = readCase(b);
    const mpz_class truth = Brute(c).count();
    mpz_class got;
    {
        // The counting search and the preprocessor print their log lines.
        fuzzcheck::QuietStdout quiet;
        got = quodrelCount(c, options);
    }
    if (got != truth) {
        fprintf(stderr, "options %d\nCNF:\n%sMAP:\n%scounted %s, truth %s\n", options, cnfText(c).c_str(),
                mapText(c).c_str(), got.get_str().c_str(), truth.get_str().c_str());
        fuzzcheck::finding("wrong count");
    }
    return 0;
}
