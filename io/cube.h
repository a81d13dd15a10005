// Cubes: lists of graph literals that restrict one run to a part of the
// paths. A cube is written as DIMACS literals (the variable numbers of the CNF
// and map files, negative for false) separated by commas or white space,
// optionally ended by 0: "3,-7,12" or "3 -7 12 0". The empty cube stands for
// all paths.
//   io/cube.cpp   parsing, cubes files, the driver's cube step
#ifndef Quodrel_cube_h
#define Quodrel_cube_h

#include <string>
#include <vector>

#include "io/Instance.h"

namespace Quodrel {

// Parses a cube's text into DIMACS literals (duplicates kept once, order
// kept). Returns the empty string on success, otherwise what is wrong
// ("'x' is not a literal", "literals 5 and -5 contradict each other").
// Variables are not checked against an instance here.
std::string parseCube(const std::string& text, std::vector<int>& lits);

// Checks parsed literals against a loaded instance: each variable exists
// and is a graph variable (an arc, or in all-pairs mode a vertex). Returns
// the empty string when the cube fits, otherwise what is wrong.
std::string checkCube(const Instance& instance, const std::vector<int>& lits);

// The literals joined by `sep` ("3,-7,12" with ','); the text parseCube reads.
std::string cubeText(const std::vector<int>& lits, char sep = ',');

// The lines of a cubes file, without their line ends. A blank line is the
// empty cube (every path): it may only stand alone, as quodrel-split writes
// a split into one part; beside other cubes it would count every path again.
// Returns the empty string on success, otherwise what is wrong ("cannot
// open the cubes file", or "LINE: what" for a blank line beside others).
std::string readCubesFile(const std::string& file, std::vector<std::string>& lines);

// Line `index` (1-based) of a cubes file, without its line end. Returns the
// empty string on success, otherwise what is wrong (file unreadable, a blank
// line beside other cubes, no such line).
std::string readCubeLine(const std::string& file, int index, std::string& line);

// The line a cube run prints before counting, "c o Cube: 3 -7 12", which the
// summing tool uses to match outputs to cubes.
extern const char* const kCubeLinePrefix;

// The driver's cube step, run after loading and before preprocessing. Takes
// the cube from `cube` (option text, nullptr when not given) or from line
// `cubeIndex` of `cubesFile` (nullptr / 0 when not given); does nothing when
// neither is given. Checks it, prints the cube line, fills instance.cube and
// asserts each literal as a unit clause (a cube the formula contradicts
// makes the instance unsatisfiable: its count is 0). A bad cube or a wrong
// combination of options throws InputError with a complete message.
void applyCube(Instance& instance, const char* cube, const char* cubesFile, int cubeIndex);

}  // namespace Quodrel

#endif
