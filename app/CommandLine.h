// The driver's command line: `runQuodrel` does what the quodrel program
// does between its "--version" answer and its exit: reads the options,
// sets the limits and the signal handlers, counts, reports, and returns the
// exit status (0, or 1 with the message printed). Programs built around the
// driver (the distributed one, distributed/) call it with hooks of their
// own.
#ifndef Quodrel_CommandLine_h
#define Quodrel_CommandLine_h

#include <functional>

namespace Quodrel {

struct DriverHooks {
    // After the result and before the closing time lines: a program's own
    // report lines.
    std::function<void()> afterCount;
};

int runQuodrel(int argc, char** argv, const DriverHooks& hooks = DriverHooks());

}  // namespace Quodrel

#endif
