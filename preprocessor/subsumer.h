// kit::SortAndDedup keeps clauses and clause lists in normal form;
// kit::Subsumer removes every clause that another clause of the same list
// subsumes. Vantrel::Preprocessor::Subsume (subsumer.cpp) applies the engine
// to the instance's clauses and learnt clauses.
#ifndef kit_subsumer_h
#define kit_subsumer_h

#include <algorithm>
#include <cstdint>
#include <vector>

#include "io/Instance.h"

namespace kit {

// Sorts ascending and removes adjacent duplicates. With T = Lit the order is
// the literal code; with T = clause it is lexicographic over literal codes,
// a proper prefix first.
template <class T>
void SortAndDedup(std::vector<T>& items) {
    // Lists are often sorted already (compaction keeps the order); checking
    // first halves the cost of normalising them.
    if (!std::is_sorted(items.begin(), items.end())) std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

class Subsumer {
public:
    // A clause inside `flat`: [begin, end) and its position in the input.
    struct vecP {
        uint64_t begin;
        uint64_t end;
        uint64_t index;
    };

    // The clauses of `input` that no other clause of `input` subsumes, in
    // the engine's sorted order; of identical clauses exactly one survives.
    Quodrel::ClauseList Subsume(const Quodrel::ClauseList& input);
    // The same result as positions in `input`, in the same order; -1 alone
    // stands for the single empty clause.
    std::vector<long long> Survivors(const Quodrel::ClauseList& input);

    // Whether a handle in sorted positions lo..last is a proper subset of
    // `clause`. All those candidates share their first `depth` ranks, which
    // were matched against ranks of `clause` before position `pos`.
    bool CSO1(const std::vector<vecP>& sorted, unsigned lo, unsigned last, vecP clause, unsigned pos,
              unsigned depth, const std::vector<int>& firstWith);

    std::vector<int> litStamp;
    std::vector<int> litId;
    int stamp = 1;
    std::vector<int> idCount;
    uint64_t linearLimit = 18;
    std::vector<int> flat;

private:
    int rankAt(const vecP& h, unsigned d) const { return flat[h.begin + d]; }
    unsigned length(const vecP& h) const { return static_cast<unsigned>(h.end - h.begin); }
};

}  // namespace kit

#endif
