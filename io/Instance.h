// Quodrel::Instance: the problem as read from the two input files, rewritten
// in place by the preprocessor and imported once by the counter.
//   io/Instance.cpp   construction, number reading, loadCNF, addClause
//   io/load.cpp       load, loadFiles
//   io/GraphMap.cpp   loadGraph, writeGraph, printGraphStats
//   io/CnfWriter.cpp  toDimacs (the simplified CNF)
#ifndef Quodrel_Instance_h
#define Quodrel_Instance_h

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/PlainPath.h"
#include "solver/SolverTypes.h"

namespace Quodrel {

typedef std::vector<Sat::Lit> LitList;    // one clause outside the solver core
typedef std::vector<LitList> ClauseList;  // a formula outside the solver core

struct Edge {
    int var;   // the edge's variable; -1 once the preprocessor drops the edge
    int from;  // vertex the edge leaves
    int to;    // vertex the edge enters
};

// A token that must be a number is not a whole integer. The driver reports
// it as "c o Invalid argument" on standard output and the message, which
// names the file and the line, on standard error.
class InvalidArgument : public std::invalid_argument {
public:
    explicit InvalidArgument(const std::string& what) : std::invalid_argument(what) {}
};

// Input that the data model cannot hold (a variable or vertex out of range,
// a number beyond 32 bits, a line missing tokens). The message is complete:
// "quodrel: FILE:LINE: <problem>".
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string& what) : std::runtime_error(what) {}
};

struct InputLine;

class Instance {
public:
    // Header counts up to this many variables or vertices size the tables as
    // written. A larger count sizes them only as far as the largest number
    // the files use, and a number above the limit is taken only when the
    // file has already read at least 1/kDenseSlack of that many literals
    // (CNF) or lines (map): a few bytes never cost gigabytes.
    static const int kDenseLimit = 1 << 20;
    static const int kDenseSlack = 64;

    Instance();

    // ---- formula
    int nVars;
    int nDeclaredVars;  // the variable count of the last "p cnf" header
    ClauseList clauses;
    ClauseList learnts;
    int nPVars;
    std::vector<bool> isGraphVar;
    std::vector<Sat::lbool> assigns;
    std::vector<Sat::Lit> units;
    int nFreeVars;
    std::vector<Sat::Lit> fixedEdges;
    // Per variable: does a clause of the input mention it (a clause the
    // reader found satisfied or tautological too)? A graph variable that no
    // clause of the input mentions is free and doubles the count; one that
    // only simplification leaves unmentioned stays an arc (or a vertex
    // variable) that a path uses or not. Compaction renumbers it with the
    // variables; shorter than nVars where the instance was built in memory
    // (the preprocessor adds what the clauses then mention).
    std::vector<char> mentioned;

    // ---- graph
    int nVertices;
    int nDeclaredVertices;  // the vertex count of the last "p map" header
    int nEdges;
    std::vector<Edge> edges;
    std::vector<int> edgeHead;
    std::vector<std::vector<int>> outEdges;
    int source;
    int target;
    int maxPathLen;
    bool allPairs;
    std::vector<int> vertexVar;

    // A cube: literals over graph variables asserted as units before
    // preprocessing, so that the count covers only the paths that agree with
    // it. Empty for a plain run. The counter reads it to decide whether the
    // formula is still a plain path encoding (app/EngineChoice.cpp).
    std::vector<Sat::Lit> cube;

    // ---- plain-path declaration (io/PlainPath.h)
    // Hash of the CNF file's first i + 1 clauses, in file order, for each i:
    // the declaration names how many clauses it covers only in the map, which
    // is read after the CNF.
    std::vector<uint64_t> clausePrefixHash;
    // The map's declaration line, if any, and the hash of the graph it read.
    PlainPath::Declaration declaration;
    uint64_t graphHash;
    // Set before loadCNF to the declared clause count: the clauses from that
    // index on are also kept as read (DIMACS literals) in `rawTail`, up to
    // kRawTailLimit literals (beyond, `rawTailTruncated` and none kept).
    long long keepRawFrom = -1;
    std::vector<std::vector<int>> rawTail;
    // With keepRawFrom set: per variable (0-based), does one of the clauses
    // before the tail use it? Side constraints may bring auxiliaries of
    // their own only where the declared encoding does not constrain them.
    std::vector<char> usedBeforeTail;
    size_t rawTailLiterals = 0;
    bool rawTailTruncated = false;
    static constexpr size_t kRawTailLimit = 1u << 22;

    bool unsat;

    // ---- readers and writers
    // `file` names the stream in messages ("quodrel: FILE:LINE: ...").
    void loadCNF(std::istream& in, const std::string& file = "CNF file");
    bool addClause(std::vector<Sat::Lit>& lits);
    void loadGraph(std::istream& in, bool allPairs, const std::string& file = "graph map");
    // Reads both files: the map's plain-path declaration first (it says from
    // which clause on the CNF's clauses are kept as read), then the CNF, then
    // the map.
    void load(std::istream& cnf, std::istream& map, bool allPairs, const std::string& cnfFile = "CNF file",
              const std::string& mapFile = "graph map");
    // The instance as read, before a cube: "CNFHASH MAPHASH", the hash of
    // the clauses in file order with the variable count, and the graph's
    // (io/PlainPath.h). Runs of parts of one instance print the same; their
    // sum refuses outputs that differ.
    std::string fingerprint() const;
    // load from the files at these paths. A file that cannot be opened, or
    // a folder, is an InputError naming it.
    void loadFiles(const std::string& cnfPath, const std::string& mapPath, bool allPairs);
    void printGraphStats(const char* name) const;
    // The graph as it stands (after simplification: the edges kept), in the
    // "p di_edge" format of option "gout": "p di_edge N M", one line "I FROM
    // TO" per edge numbered from 1, "t S T" and "l L", vertices 0-based. No
    // reader of this program takes it: a graph map has "p map".
    void writeGraph(std::ostream& out) const;
    void toDimacs(std::ostream& out) const;

private:
    // Grow nVars (and `assigns`) or nVertices (and `vertexVar`) to take the
    // number x, read after `readSoFar` literals or lines; fails at `at` when
    // x lies far beyond what the file holds.
    void useVariable(int x, long readSoFar, const char* unit, const InputLine& at);
    void useVertex(int x, long linesRead, const InputLine& at);
};

// `token` as a whole signed 32-bit integer (utils/ParseInt.h). Throws
// InvalidArgument when the token is not a whole integer and InputError when
// the value lies outside the signed 32-bit range, both worded `where` + what
// is wrong.
int readInt(const std::string& token, const std::string& where);

}  // namespace Quodrel

#endif
