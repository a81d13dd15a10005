// PathProblem: what a graph engine counts. A graph as the map file states
// it, with what a plain cube and side clauses over arcs leave of the count
// (recognize/PlainProblem.cpp builds it from an instance).
#ifndef Quodrel_PathProblem_h
#define Quodrel_PathProblem_h

#include <vector>

namespace Quodrel {

// Signal variables per side table, at most: the table has 2^kMaxSignals
// rows and the engine keeps a signal set in a 32-bit word with room to spare.
constexpr int kMaxSignals = 14;

// A side constraint through auxiliary variables (at most k of a vertex
// class written with a counter, say), as recognize/SideTables.cpp reads it from
// the clauses: signal i is true when the path uses one of `signals[i]`'s
// arcs, and the path is admitted when allow[the set of true signals, bit i
// for signal i] is 1.
struct SideTable {
    std::vector<std::vector<int>> signals;  // arcs, 0-based
    std::vector<char> allow;                // 2^(signal count) entries
};

// A graph as the map file states it (0-based), with what a plain cube of
// graph literals (recognize/PlainProblem.cpp) leaves of the count: arcs made false,
// a path prefix from the source made true, sources allowed in all-pairs mode.
struct PathProblem {
    int nVertices = 0;
    std::vector<int> arcFrom, arcTo;
    std::vector<char> arcRemoved;  // per arc; empty: none removed
    bool allPairs = false;
    int source = 0, target = 0;
    int maxLen = 0;  // at most this many arcs
    // A forced path prefix: its first vertex (-1: none) and its arcs in
    // order, each leaving where the previous one entered. The arcs, not just
    // their vertices: side constraints may name one of two parallel arcs.
    int prefixStart = -1;
    std::vector<int> prefixArcs;
    std::vector<char> sourceAllowed;  // all-pairs: per vertex; empty: every vertex
    // Side constraints over arcs (single source only): clauses whose
    // literals are +(arc + 1) ("the path uses the arc") or -(arc + 1).
    std::vector<std::vector<int>> sideClauses;
    // Side constraints as tables over arc signals (single source only).
    std::vector<SideTable> sideTables;
};

}  // namespace Quodrel

#endif
