// See graph/GraphEngine.h.
#include "graph/GraphEngine.h"

#include <pthread.h>
#include <unistd.h>

#include <new>

namespace Quodrel {

namespace {

// Shared between the waiting thread and the counting thread. Both pointers are borrowed from
// GraphEngine::count, whose frame stays alive until the join, so nothing here is freed.
struct GraphRun {
    GraphCounter* engine;
    mpz_class* result;
    // Stays false when the count throws, because the assignment from the engine's return value is
    // then never reached.
    bool complete;
    bool outOfMemory;
};

void* runGraphCounter(void* arg) {
    GraphRun* r = static_cast<GraphRun*>(arg);
    // An exception must not leave the thread (that would abort the process):
    // it is carried to the waiting thread and thrown there.
    try {
        r->complete = r->engine->count(*r->result);
    } catch (const std::bad_alloc&) {
        r->outOfMemory = true;
    }
    return nullptr;
}

}  // namespace

// The problem is held by reference and must outlive this object, while the settings are copied.
// The interrupt pointer is read without a null test, so it must point to a live flag.
GraphEngine::GraphEngine(const PathProblem& p, const GraphEngineSettings& s, volatile bool* interrupt)
    : prob(p), settings(s), interruptFlag(interrupt), engine(p, s.useCache, s.cacheBytes, interrupt, s.byLength) {}

EngineResult GraphEngine::count() {
    EngineResult r;
    lastSource = 0;
    // Keeps the last source reported even with progress off, since the interrupted line prints it.
    engine.onSource = [this](int v) {
        lastSource = v;
        if (settings.progress) printSourceBar(v, prob.nVertices);
    };
    // All-pairs runs show the source bar from the callback above instead, so they get no Progress
    // object.
    if (settings.progress && !prob.allPairs) {
        FILE* out = settings.progressOut != nullptr ? settings.progressOut : stderr;
        progress.reset(new Progress(out, isatty(fileno(out)) != 0));
        progress->withoutPaths();
        progress->start();
        engine.progress = progress.get();
    }
    // The engine recurses about twice per vertex of the longest path.
    size_t stack = (static_cast<size_t>(16) << 20) + static_cast<size_t>(prob.nVertices) * 8192;
    GraphRun run{&engine, &r.count, false, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t th;
    // With 1000 vertices the request is 16777216 + 8192000 = 24969216 bytes. If the size is
    // refused, no thread is created, and th must not be joined.
    const bool threadStarted =
        pthread_attr_setstacksize(&attr, stack) == 0 && pthread_create(&th, &attr, runGraphCounter, &run) == 0;
    pthread_attr_destroy(&attr);
    // After the join, run, r.count and lastSource can be read without a lock.
    if (threadStarted) pthread_join(th, nullptr);
    if (progress) progress->finish();
    // The engine holds a raw pointer, so it is cleared before the object is freed. This happens
    // ahead of the early return and the throw below, so those paths leave no dangling pointer
    // either.
    engine.progress = nullptr;
    progress.reset();
    if (!threadStarted) return EngineResult::gaveUp("the graph search could not get a stack of its own");
    if (run.outOfMemory) throw std::bad_alloc();
    if (!settings.quiet) printEndLines();
    // A flag raised just after a full count still yields Interrupted.
    r.status = run.complete && !*interruptFlag ? EngineResult::Status::Complete : EngineResult::Status::Interrupted;
    r.byLength = engine.byLength;
    return r;
}

void GraphEngine::printEndLines() const {
    if (*interruptFlag) {
        if (prob.allPairs)
            printf("c o !!! Interrupted (%d/%d)!!!\n", lastSource, prob.nVertices);
        else
            printf("c o !!! Interrupted !!!\n");
    } else if (prob.allPairs && settings.progress) {
        // Goes up one line and erases it, so the full bar replaces the last one drawn; the cursor
        // must be on the line just below that bar.
        printf("\x1b[1F\x1b[G\x1b[2K");
        printf("c o 100%% [========================>] (%d/%d)\n", prob.nVertices, prob.nVertices);
    }
    fflush(stdout);
}

void GraphEngine::printStats() {
    // The graph engine has no solver work to report: its steps are the arcs
    // it took, and its cache is its own.
    const GraphCounter& g = engine;
    printf("c o [Statistics]\n");
    printf("c o conflicts             = %-11lu\n", 0ul);
    printf("c o decisions             = %-11lu\n", static_cast<unsigned long>(g.steps));
    printf("c o propagations          = %-11lu\n", 0ul);
    printf("c o cut products          = %-11lu\n", static_cast<unsigned long>(g.products));
    if (settings.useCache) {
        // Avoids dividing by zero before the first lookup; 50 hits in 200 lookups give 25.00.
        double rate = g.cache.lookups == 0
                          ? 0.0
                          : static_cast<double>(g.cache.hits) * 100.0 / static_cast<double>(g.cache.lookups);
        printf("c o cacheHitRate          = %-6.2f %%    (%lu searches, %lu hits)\n", rate,
               static_cast<unsigned long>(g.cache.lookups), static_cast<unsigned long>(g.cache.hits));
        printf("c o last cacheSize        = %-6.2f MB   (%lu entries)\n",
               static_cast<double>(g.cache.bytes()) / 1048576.0, static_cast<unsigned long>(g.cache.entries()));
        printf("c o #cacheReductions      = %-11lu (capacity lim: around %lu MB)\n",
               static_cast<unsigned long>(g.cache.reductions), static_cast<unsigned long>(g.cache.budget >> 20));
    }
    printf("c o\n");
    fflush(stdout);
}

}  // namespace Quodrel
