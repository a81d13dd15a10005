// Vantrel::Identifier: classes of equivalent literals found by
// equivalent-literal merging (equivalences.cpp). Classes come in pairs: the
// class of the negations holds the negated members in the same order. The
// first literal of a class is its representative.
#ifndef Vantrel_Identifier_h
#define Vantrel_Identifier_h

#include <vector>

#include "solver/SolverTypes.h"

namespace Vantrel {

class Identifier {
public:
    explicit Identifier(int nVars) : classOf(2 * static_cast<size_t>(nVars), -1) {}

    void identify(Sat::Lit a, Sat::Lit b);
    void MergeEquivClasses(int keep, int gone);
    void removeEquivClass(Sat::Lit l);

    std::vector<std::vector<Sat::Lit>> classes;
    std::vector<int> classOf;  // per literal code, -1 when in no class
    int numClasses = 0;
};

}  // namespace Vantrel

#endif
