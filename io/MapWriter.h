// The simplified graph as a graph map file (option "mapout"), the companion
// of the simplified CNF (option "ppout"). io/MapWriter.cpp.
#ifndef Quodrel_MapWriter_h
#define Quodrel_MapWriter_h

#include <ostream>
#include <string>

#include "io/Instance.h"

namespace Quodrel {

// Why the simplified instance cannot be written as a graph map that counts
// like the original run, or "" when it can.
std::string mapOutProblem(const Instance& in);

// Writes the simplified graph as a graph map in the reader's format. Call
// only when mapOutProblem(in) is empty.
void writeGraphMap(const Instance& in, std::ostream& out);

// Writes the map to the file `path`. On failure (the instance cannot be
// written as a map, the file cannot be opened or written) returns false with
// a message in `error` that names the file.
bool writeGraphMapFile(const Instance& in, const std::string& path, std::string& error);

}  // namespace Quodrel

#endif
