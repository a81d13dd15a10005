// CountRun: the driver's run of one count, from the two files to the result
// line.
//
//   read      the CNF and the map (io/), a cube applied;
//   choose    the engines (app/EngineChoice.h), with the recognition of a
//             formula whose map declares no plain path encoding logged and
//             timed on lines of its own;
//   simplify  the formula (the counting search's bridge to the
//             preprocessor), only where the counting search runs or an
//             output of the simplified instance was asked for;
//   count     with the engines of the choice in order: an engine that gives
//             up (utils/Engine.h) hands the run to the next, with a log
//             line saying why;
//   report    the engine's statistics, the per-length lines and the result.
//
// The counting search's counter (search/Counter.h), which holds the solver
// and the preprocessor, is made only when the run needs it: a count on the
// graph engines never builds it.
#ifndef Quodrel_CountRun_h
#define Quodrel_CountRun_h

#include <memory>
#include <string>

#include "app/Config.h"
#include "app/EngineChoice.h"
#include "io/Instance.h"
#include "utils/Engine.h"

namespace Quodrel {

class Counter;

class CountRun {
public:
    // `interrupt`: the flag the signal handlers set, which every engine polls.
    CountRun(const Configuration& config, volatile bool* interrupt);

    // A proof of the count asks for the counter (and its proof file) before
    // anything is read. False when the proof file cannot be opened.
    bool openProof();
    // Reads, chooses, counts and prints the result. Input errors are thrown
    // (InputError, InvalidArgument, OutputError), as is running out of memory.
    void run(const std::string& cnfPath, const std::string& mapPath);
    // Closes the proof, if one was asked for. False, with a message in
    // `error`, when it was lost.
    bool closeProof(std::string& error);

private:
    void read(const std::string& cnfPath, const std::string& mapPath);
    EngineChoice choose(const std::string& mapPath);
    // The counter, made on first use; it takes the instance.
    Counter& counter();
    // Simplifies with the counting search's bridge. True when simplification
    // settled the count (the result is printed then).
    bool simplify();
    std::unique_ptr<Engine> makeEngine(EngineKind kind, const EngineChoice& choice);
    void printResult(Engine* engine, const EngineResult& result);

    const Configuration& config;
    volatile bool* interrupt;
    Instance instance;
    // Never torn down: the process ends right after the report, and the
    // counter's caches may be large.
    Counter* searchCounter = nullptr;
    bool simplified = false;
};

}  // namespace Quodrel

#endif
