// The signatures of the meanings an auxiliary can take (recognize/Meaning.h):
// for every meaning of a kind read off the samples (false, an arc, a vertex
// on P, and the positions Ge, Eq, ArcAt and Le of every vertex and arc), its
// truth on each sample path, one bit per sample, in one flat array. An
// auxiliary whose values over the samples match a signature takes that
// signature's preferred meaning: the first in the order of the kinds above,
// as an open-addressing table of signatures keeps it.
//
// Many meanings share a signature: "on P" is also "at position 1 or later"
// for a vertex one arc from the source, and every position that no sample
// reaches has the signature of "false". The preference settles those ties
// the same way every round; the rules (recognize/MeaningRules.cpp) and the
// clause checks refine what the samples cannot tell apart.
//
// Cost: (1 + m + n + L (2n + m) + n) x ceil(S / 64) words for S samples,
// bounded by kMaxSignatureWords; a lookup hashes one signature.
#ifndef Quodrel_Signatures_h
#define Quodrel_Signatures_h

#include <algorithm>
#include <cstdint>
#include <vector>

#include "recognize/Meaning.h"

namespace Quodrel {
namespace recognition {

class Signatures {
public:
    // Reads the sample paths (their first vertices and arcs) of a graph of n
    // vertices and m arcs (arc a into to[a]) with paths of at most L arcs.
    // False, with nothing read, when the signatures would take more than
    // `maxWords` words.
    bool read(int n, int m, int L, const std::vector<std::vector<int>>& paths, const std::vector<int>& sources,
              const std::vector<int>& to, long long maxWords);

    size_t words() const { return W; }  // per signature
    const uint64_t* of(long long id) const { return sig.data() + static_cast<size_t>(id) * W; }
    // The preferred meaning's id with signature w (W words), or -1.
    long long find(const uint64_t* w) const { return table[slotOf(w)]; }
    Meaning meaningOf(long long id) const;
    // The id of a position meaning (Ge, Eq, ArcAt, Le), or -1 where the
    // position is out of range or the kind is another.
    long long idOf(Kind kd, int a, int b) const;
    long long arcId(int a) const { return idArc + a; }
    // Has meaning `id` the signature w?
    bool agrees(long long id, const uint64_t* w) const { return std::equal(w, w + W, of(id)); }

private:
    int L = 0;
    size_t W = 0;
    long long nIds = 0;
    // The ids: 0 for "false", then by kind.
    int idArc = 0, idOn = 0, idGe = 0, idEq = 0, idArcAt = 0, idLe = 0;
    std::vector<uint64_t> sig;  // id's from id x W
    std::vector<int> table;     // ids, -1: an empty slot
    size_t slots = 0;

    void set(long long id, size_t j) { sig[static_cast<size_t>(id) * W + j / 64] |= 1ull << (j % 64); }
    bool zero(long long id) const;
    uint64_t hashOf(const uint64_t* w) const;
    size_t slotOf(const uint64_t* w) const;
    void fillTable();
};

// Into `out` (W words): the union of the signatures rows[i] + offset of
// `table` (W words each).
inline void unionOf(const std::vector<int>& rows, long long offset, const uint64_t* table, size_t W,
                    std::vector<uint64_t>& out) {
    std::fill(out.begin(), out.end(), 0);
    for (int y : rows)
        for (size_t i = 0; i < W; i++) out[i] |= table[static_cast<size_t>(offset + y) * W + i];
}

}  // namespace recognition
}  // namespace Quodrel

#endif
