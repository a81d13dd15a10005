// The program's options and the Configuration record they fill. The options
// are one table (app/Config.cpp): each line names an option, the field of
// Configuration it sets, its default, its range and its description, and the
// help listing, the parser and the record's defaults all come from it. The
// solver core's options stay its own (solver/SolverOptions.h) and are
// parsed and listed beside these.
#ifndef Quodrel_Config_h
#define Quodrel_Config_h

#include <string>

#include "search/CountingSettings.h"

namespace Quodrel {

// The run's settings: the counting search's (with the preprocessor's), then
// the driver's own.
struct Configuration : public CountingSettings {
    std::string keyMode;  // "auto", "visited" or "graph"
    std::string engineMode;  // "auto", "frontier", "graph" or "search"
    bool byLength = false;   // print the paths of each length
    int threads = 1;         // threads of the frontier engine
    const char* cube;       // cube text, nullptr when not given (io/cube.h)
    const char* cubesFile;  // cubes file, nullptr when not given
    int cubeIndex;          // line of the cubes file, 0 when not given
    int verbosity;          // 0 silent, 1 some
    int cpuLimit;           // seconds, INT32_MAX for none
    int memLimit;           // megabytes, INT32_MAX for none
    bool cacheSizeGiven = false;  // -cs was on the command line (else cacheSize is its default)

    // The values parsed so far (parseOptions), the table's defaults for the
    // options not given.
    Configuration();
    // Empty when every value is acceptable, else what is wrong.
    std::string check() const;
};

// Parses the program's and the solver core's options off the command line
// (utils/Options.h): recognised arguments are removed; "--help" and
// "--help-verb" print the listing and end the process; an unknown option or
// a bad value is reported and ends it with status 1.
void parseOptions(int& argc, char** argv);

// Sets every program option back to its default (tests parse several
// command lines in one process).
void resetOptions();

}  // namespace Quodrel

#endif
