// Cubes: counting one part of the paths.
//
// A long count is split into parts that run as independent processes (GNU
// parallel, a Slurm array) and whose counts are summed afterwards. A part is
// given by a cube, a conjunction of literals over graph variables; the run
// asserts each literal as a unit clause before preprocessing, so the count it
// prints is the number of paths that agree with the cube. Cubes that
// partition the paths (every path agrees with exactly one of them, as the
// splitter quodrel-split writes them) therefore give counts that sum to the
// full count.
//
// Why units before preprocessing are sound: a unit clause removes exactly the
// models that disagree with it, and the preprocessor keeps the number of
// models projected onto the graph variables. Only graph variables may appear
// in a cube: fixing an auxiliary variable would not select a set of paths but
// a set of models of the encoding, and their projection is not a part of the
// count in general.
//
// The counter reads instance.cube to decide whether the formula is still a
// plain path encoding (arcs of a path prefix from the source made true, arcs
// and sources made false) or whether it must fall back to a safer cache key.
//
// Cube texts are read with the readers' tokenizer and integer reader
// (utils/Tokens.h, utils/ParseInt.h), commas also separating: a token must
// be an integer in full ("12x" is an error), since a mistyped cube would
// silently count the wrong part.
#include "io/cube.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <unordered_map>

#include "utils/ParseInt.h"
#include "utils/Report.h"
#include "utils/Tokens.h"

namespace Quodrel {

const char* const kCubeLinePrefix = "c o Cube:";

namespace {

std::string shown(const std::string& text) {
    const size_t limit = 60;
    if (text.size() <= limit) return text;
    return text.substr(0, limit) + "...";
}

// The counter counts a path when its walk from the source ends without a
// conflict; it does not check that every arc the cube made true lies on the
// walk, and with an arc required elsewhere propagation does not always
// refute the walks that miss it (grid 5, cube "33": 2462 counted, 2006
// paths). So the arcs a cube makes true must form a path from the source
// (in all-pairs mode from the vertex the cube makes the source); arcs and
// sources made false are free.
std::string checkPrefix(const Instance& instance, const std::vector<int>& lits) {
    std::vector<int> arcOf(static_cast<size_t>(instance.nVars) + 1, -1), vertexOf(arcOf.size(), -1);
    for (size_t i = 0; i < instance.edges.size(); i++) arcOf[static_cast<size_t>(instance.edges[i].var) + 1] = static_cast<int>(i);
    if (instance.allPairs)
        for (size_t v = 0; v < instance.vertexVar.size(); v++)
            vertexOf[static_cast<size_t>(instance.vertexVar[v]) + 1] = static_cast<int>(v);
    std::vector<int> arcs;
    int source = instance.allPairs ? -1 : instance.source, sources = 0;
    for (int lit : lits) {
        if (lit < 0) continue;
        if (vertexOf[static_cast<size_t>(lit)] >= 0) {
            source = vertexOf[static_cast<size_t>(lit)];
            sources++;
        } else {
            arcs.push_back(arcOf[static_cast<size_t>(lit)]);
        }
    }
    if (arcs.empty() || sources > 1) return "";  // two sources: the formula has no such path
    auto arcName = [&](int i) {
        const Edge& e = instance.edges[static_cast<size_t>(i)];
        return "arc " + std::to_string(e.var + 1) + " (" + std::to_string(e.from + 1) + " to " +
               std::to_string(e.to + 1) + ")";
    };
    if (source < 0)
        return arcName(arcs[0]) + " is made true but no vertex is made the source; a cube's true arcs must " +
               "form a path from its source";
    std::vector<char> used(arcs.size(), 0);
    int at = source;
    for (size_t done = 0; done < arcs.size(); done++) {
        size_t next = arcs.size();
        for (size_t i = 0; i < arcs.size() && next == arcs.size(); i++)
            if (!used[i] && instance.edges[static_cast<size_t>(arcs[i])].from == at) next = i;
        if (next == arcs.size()) break;
        used[next] = 1;
        at = instance.edges[static_cast<size_t>(arcs[next])].to;
    }
    for (size_t i = 0; i < arcs.size(); i++)
        if (!used[i])
            return arcName(arcs[i]) + " is made true but does not continue the path of true arcs from vertex " +
                   std::to_string(source + 1) + "; a cube's true arcs must form a path from the source";
    return "";
}

}  // namespace

std::string parseCube(const std::string& text, std::vector<int>& lits) {
    lits.clear();
    std::vector<std::string> tokens = splitTokens(text, ",");

    std::unordered_map<int, int> seen;  // variable -> the literal given for it
    for (size_t i = 0; i < tokens.size(); i++) {
        int lit = 0;
        if (parseInt32(tokens[i], lit) != IntParse::Ok) return "'" + shown(tokens[i]) + "' is not a literal";
        if (lit == 0) {
            if (i + 1 == tokens.size()) break;  // a DIMACS-style closing 0
            return "literal 0 before the end of the cube";
        }
        if (lit == INT_MIN) return "literal " + tokens[i] + " has no variable";
        int var = lit < 0 ? -lit : lit;
        auto it = seen.find(var);
        if (it != seen.end()) {
            if (it->second != lit)
                return "literals " + std::to_string(it->second) + " and " + std::to_string(lit) +
                       " contradict each other";
            continue;
        }
        seen.emplace(var, lit);
        lits.push_back(lit);
    }
    return "";
}

std::string checkCube(const Instance& instance, const std::vector<int>& lits) {
    for (int lit : lits) {
        int var = lit < 0 ? -lit : lit;
        if (var > instance.nVars)
            return "variable " + std::to_string(var) + " outside the " + std::to_string(instance.nVars) +
                   " variables of the CNF file";
        if (static_cast<size_t>(var - 1) >= instance.isGraphVar.size() ||
            !instance.isGraphVar[static_cast<size_t>(var - 1)])
            return "variable " + std::to_string(var) + " is not a graph variable (an arc" +
                   (instance.allPairs ? " or a vertex" : "") + " of the graph map)";
    }
    return checkPrefix(instance, lits);
}

std::string cubeText(const std::vector<int>& lits, char sep) {
    std::string s;
    for (size_t i = 0; i < lits.size(); i++) {
        if (i > 0) s.push_back(sep);
        s += std::to_string(lits[i]);
    }
    return s;
}

std::string readCubesFile(const std::string& file, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return "cannot open the cubes file";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() > 1)
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find_first_not_of(" \t") == std::string::npos)
                return std::to_string(i + 1) +
                       ": a blank line is the empty cube (every path) and may only stand alone in a cubes file";
    return "";
}

std::string readCubeLine(const std::string& file, int index, std::string& line) {
    std::vector<std::string> lines;
    line.clear();
    std::string problem = readCubesFile(file, lines);
    if (!problem.empty()) return problem;
    if (index < 1 || static_cast<size_t>(index) > lines.size())
        return "no line " + std::to_string(index) + " (the file has " + std::to_string(lines.size()) + " lines)";
    line = lines[static_cast<size_t>(index - 1)];
    return "";
}

void applyCube(Instance& instance, const char* cube, const char* cubesFile, int cubeIndex) {
    if (cube == nullptr && cubesFile == nullptr && cubeIndex == 0) return;
    if (cube != nullptr && (cubesFile != nullptr || cubeIndex != 0))
        throw InputError(located("", 0, "give either -cube or -cubes with -cube-index, not both"));
    if (cube == nullptr && (cubesFile == nullptr || cubeIndex == 0))
        throw InputError(located("", 0, cubesFile == nullptr ? "-cube-index needs -cubes=FILE"
                                                             : "-cubes needs -cube-index=N (a line number from 1)"));

    std::string text, where;
    if (cube != nullptr) {
        text = cube;
        where = located("", 0, "-cube=" + shown(text) + ": ");
    } else {
        std::string problem = readCubeLine(cubesFile, cubeIndex, text);
        if (!problem.empty()) {
            // A blank line's problem names its line: "N: what".
            long line = 0;
            size_t colon = problem.find(": ");
            if (isdigit(static_cast<unsigned char>(problem[0])) && colon != std::string::npos) {
                line = std::stol(problem.substr(0, colon));
                problem = problem.substr(colon + 2);
            }
            throw InputError(located(cubesFile, line, problem));
        }
        where = located(cubesFile, cubeIndex, "");
    }

    std::vector<int> lits;
    std::string problem = parseCube(text, lits);
    if (problem.empty()) problem = checkCube(instance, lits);
    if (!problem.empty()) throw InputError(where + problem);

    printf("%s%s%s\n", kCubeLinePrefix, lits.empty() ? "" : " ", cubeText(lits, ' ').c_str());
    fflush(stdout);

    instance.cube.clear();
    for (int lit : lits) instance.cube.push_back(Sat::makeLit(lit < 0 ? -lit - 1 : lit - 1, lit < 0));

    // A path leaves a vertex by one arc and enters it by one. Encodings need
    // not say the first (the other out-arcs are refuted only once the path
    // would have to branch), and the graph rewrite after preprocessing
    // contracts a forced arc into its tail together with the tail's other
    // out-arcs: the walk would then leave the contracted vertex by an arc no
    // path can take beside the forced one, and such walks were counted. So
    // each arc the cube makes true also makes the other arcs leaving its tail
    // and entering its head false: no path changes, and the formula stays a
    // plain path encoding.
    std::vector<Sat::Lit> units = instance.cube;
    std::vector<int> arcOf(static_cast<size_t>(instance.nVars), -1);  // variable -> edge index
    std::vector<std::vector<int>> touching(static_cast<size_t>(instance.nVertices) * 2);  // out-, in-arcs
    for (size_t i = 0; i < instance.edges.size(); i++) {
        const Edge& e = instance.edges[i];
        arcOf[static_cast<size_t>(e.var)] = static_cast<int>(i);
        touching[static_cast<size_t>(e.from) * 2].push_back(e.var);
        touching[static_cast<size_t>(e.to) * 2 + 1].push_back(e.var);
    }
    for (Sat::Lit p : instance.cube) {
        int i = Sat::sign(p) ? -1 : arcOf[static_cast<size_t>(Sat::var(p))];
        if (i < 0) continue;
        const Edge& arc = instance.edges[static_cast<size_t>(i)];
        for (size_t list : {static_cast<size_t>(arc.from) * 2, static_cast<size_t>(arc.to) * 2 + 1})
            for (int var : touching[list])
                if (var != arc.var) units.push_back(Sat::makeLit(var, true));
    }
    for (Sat::Lit p : units) {
        if (instance.unsat) break;
        std::vector<Sat::Lit> unit{p};
        instance.addClause(unit);  // false: the cube contradicts the formula; unsat is set
    }
}

}  // namespace Quodrel
