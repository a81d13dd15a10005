// See recognize/PlainProblem.h.
#include "recognize/PlainProblem.h"

#include <map>

#include "recognize/SideTables.h"

namespace Quodrel {

using namespace Sat;

// Edges are copied in order, so arc i of the problem is edge i and edgeVar[i] its variable; the
// cube and side clause readers below index arcs by that. Outside all-pairs mode vertexVar stays
// empty.
MapGraph mapGraph(const Instance& in) {
    MapGraph g;
    PathProblem& p = g.problem;
    p.nVertices = in.nVertices;
    for (const Edge& e : in.edges) {
        p.arcFrom.push_back(e.from);
        p.arcTo.push_back(e.to);
        g.edgeVar.push_back(e.var);
    }
    if (in.allPairs) g.vertexVar = in.vertexVar;
    p.allPairs = in.allPairs;
    p.source = in.source;
    p.target = in.target;
    p.maxLen = in.maxPathLen;
    return g;
}

// Turns the cube into the graph engine's terms; false (with `why`) when the
// cube is not a path prefix with false arcs and sources.
bool applyPlainCube(const Instance& in, const std::vector<int>& edgeVar, const std::vector<int>& vertexVar,
                    PathProblem& p, std::string& why) {
    // An empty cube leaves p as it came, with neither removal flags nor a prefix set here.
    if (in.cube.empty()) return true;
    std::map<int, int> arcOf, vertexOf;
    for (size_t i = 0; i < edgeVar.size(); i++)
        if (!arcOf.emplace(edgeVar[i], static_cast<int>(i)).second) {
            why = "two edges share a variable";
            return false;
        }
    for (size_t v = 0; v < vertexVar.size(); v++) vertexOf.emplace(vertexVar[v], static_cast<int>(v));
    std::vector<int> trueArcs;
    int trueSource = -1;
    // From here on p is changed as literals are read, so a false return can leave it partly
    // filled.
    p.arcRemoved.assign(edgeVar.size(), 0);
    for (Lit l : in.cube) {
        int x = var(l);
        auto a = arcOf.find(x);
        if (a != arcOf.end()) {
            if (sign(l))
                p.arcRemoved[static_cast<size_t>(a->second)] = 1;
            else
                trueArcs.push_back(a->second);
            continue;
        }
        auto v = vertexOf.find(x);
        if (v != vertexOf.end() && p.allPairs) {
            if (sign(l)) {
                // The flags are made at the first false source, all 1, so a cube without one
                // leaves the vector as it was.
                if (p.sourceAllowed.empty()) p.sourceAllowed.assign(static_cast<size_t>(p.nVertices), 1);
                p.sourceAllowed[static_cast<size_t>(v->second)] = 0;
            } else if (trueSource >= 0) {
                // This also refuses the same positive source literal given twice.
                why = "the cube makes two source vertices true";
                return false;
            } else {
                trueSource = v->second;
            }
            continue;
        }
        why = "the cube has a literal that is neither an arc nor a source vertex";
        return false;
    }
    // In all-pairs mode cur is -1 when no source literal is true; a cube of false literals alone
    // is then accepted without a prefix.
    int cur = p.allPairs ? trueSource : p.source;
    if (cur < 0) {
        if (trueArcs.empty()) return true;
        why = "the cube's true arcs have no source vertex to start from";
        return false;
    }
    p.prefixStart = cur;
    std::vector<char> used(trueArcs.size(), 0);
    // The cube's literals come in any order, so each round takes the one unused true arc that
    // leaves cur. With source 0 and true arcs 2->3, 0->2, the first round takes 0->2 and the
    // second 2->3. As every round must use up an arc, none is left over at the end.
    for (size_t k = 0; k < trueArcs.size(); k++) {
        int found = -1;
        for (size_t i = 0; i < trueArcs.size(); i++)
            if (!used[i] && p.arcFrom[static_cast<size_t>(trueArcs[i])] == cur) {
                if (found >= 0) {
                    why = "the cube's true arcs branch";
                    return false;
                }
                found = static_cast<int>(i);
            }
        if (found < 0) {
            why = "the cube's true arcs do not form a path from the source";
            return false;
        }
        used[static_cast<size_t>(found)] = 1;
        p.prefixArcs.push_back(trueArcs[static_cast<size_t>(found)]);
        cur = p.arcTo[static_cast<size_t>(trueArcs[static_cast<size_t>(found)])];
    }
    return true;
}

// Does the map declare a plain path encoding that the CNF starts with? Empty
// when it does (with `extra` the number of clauses that follow it), else why not.
std::string declarationMismatch(const Instance& in, long long& extra) {
    const PlainPath::Declaration& d = in.declaration;
    if (!d.present) return "the map declares no plain path encoding";
    if (!d.wellFormed) return "the plain-path declaration on map line " + std::to_string(d.line) + " is malformed";
    if (d.graphHash != in.graphHash) return "the plain-path declaration does not match the map's graph";
    long long read = static_cast<long long>(in.clausePrefixHash.size());
    uint64_t expected = PlainPath::ClauseHasher().value();
    // Entry i is compared as the hash of the first i + 1 clauses: with 5 declared and 8 read,
    // entry 4 must match and extra becomes 3. With none declared, the hash of an empty hasher is
    // expected.
    if (d.clauses > 0 && d.clauses <= read) expected = in.clausePrefixHash[static_cast<size_t>(d.clauses - 1)];
    if (d.clauses > read || expected != d.cnfHash) return "the plain-path declaration does not match the CNF's clauses";
    extra = read - d.clauses;
    return std::string();
}

// Takes extra from declarationMismatch and splits the tail in two: clauses over arcs alone go to
// side, the others through readSideTables into tables. On false, side may already hold clauses.
bool readSideConstraints(const Instance& in, const std::vector<int>& edgeVar, long long extra,
                         std::vector<std::vector<int>>& side, std::vector<SideTable>& tables, std::string& why) {
    side.clear();
    tables.clear();
    // The kept tail must have exactly the extra clauses, or a constraint would be dropped
    // unnoticed.
    if (in.rawTailTruncated || static_cast<long long>(in.rawTail.size()) != extra) {
        why = "the side clauses are too long to keep";
        return false;
    }
    std::map<int, int> arcOf;
    for (size_t i = 0; i < edgeVar.size(); i++) arcOf.emplace(edgeVar[i], static_cast<int>(i));
    // emplace ignores a repeated key, so a smaller map means a shared variable.
    if (arcOf.size() != edgeVar.size()) {
        why = "two edges share a variable";
        return false;
    }
    std::vector<std::vector<int>> withAux;
    for (const std::vector<int>& c : in.rawTail) {
        std::vector<int> arcClause;
        for (int l : c) {
            // Tail literals are signed and count variables from 1, the map from 0: -7 looks up
            // variable 6, and if that is arc 2, -3 is stored. The added 1 lets arc 0 carry a sign.
            auto a = arcOf.find((l > 0 ? l : -l) - 1);
            if (a == arcOf.end()) break;
            arcClause.push_back(l > 0 ? a->second + 1 : -(a->second + 1));
        }
        // The break above leaves arcClause shorter than c, so one variable that is no arc sends
        // the whole clause, in its original literals, to withAux.
        if (arcClause.size() == c.size())
            side.push_back(arcClause);
        else
            withAux.push_back(c);
    }
    if (withAux.empty()) return true;
    if (in.allPairs) {
        why = "side clauses with auxiliaries are read in single-source mode only";
        return false;
    }
    auto reserved = [&](int x) {
        const size_t i = static_cast<size_t>(x);
        // The bounds tests make a variable past the end of a vector count as unmarked there.
        return (i < in.usedBeforeTail.size() && in.usedBeforeTail[i]) || (i < in.isGraphVar.size() && in.isGraphVar[i]);
    };
    return readSideTables(withAux, arcOf, reserved, tables, why);
}

}  // namespace Quodrel
