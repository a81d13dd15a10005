// See recognize/Signatures.h.
#include "recognize/Signatures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Quodrel {
namespace recognition {

bool Signatures::read(int n, int m, int L_, const std::vector<std::vector<int>>& paths,
                      const std::vector<int>& sources, const std::vector<int>& to, long long maxWords) {
    L = L_;
    const size_t S = paths.size();
    W = (S + 63) / 64;
    // One id for "false", then m arcs, n vertices, n x L Ge, n x (L + 1) Eq, m x L ArcAt and n x L
    // Le. With n = 3, m = 4, L = 2 that is 1 + 4 + 3 + 6 + 9 + 8 + 6 = 37.
    nIds = 1 + m + n + static_cast<long long>(n) * L + static_cast<long long>(n) * (L + 1) +
           static_cast<long long>(m) * L + static_cast<long long>(n) * L;
    if (nIds * static_cast<long long>(W) > maxWords) return false;
    // The blocks lie in order of preference, since fillTable lets the lowest id win; meaningOf and
    // idOf rely on the same layout.
    idArc = 1, idOn = idArc + m, idGe = idOn + n, idEq = idGe + n * L, idArcAt = idEq + n * (L + 1),
    idLe = idArcAt + m * L;
    sig.assign(static_cast<size_t>(nIds) * W, 0);
    std::vector<int> pos(static_cast<size_t>(n));
    for (size_t j = 0; j < S; j++) {
        std::fill(pos.begin(), pos.end(), -1);
        pos[static_cast<size_t>(sources[j])] = 0;
        int k = 0;
        for (int a : paths[j]) {
            set(idArc + a, j);
            set(idArcAt + static_cast<long long>(a) * L + k, j);
            // The k-th arc (from 0) leads to position k + 1, so a path longer than L would set
            // bits in another row's signatures.
            pos[static_cast<size_t>(to[static_cast<size_t>(a)])] = ++k;
        }
        for (int v = 0; v < n; v++) {
            const int p = pos[static_cast<size_t>(v)];
            // A vertex off the path keeps all its bits clear, Le included.
            if (p < 0) continue;
            set(idOn + v, j);
            // With L = 4 and p = 2 this sets Ge 1 and 2, Eq 2, and Le 2 and 3. Ge 0 and Le L get
            // no id: they would equal "on P".
            for (int g = 1; g <= p; g++) set(idGe + static_cast<long long>(v) * L + g - 1, j);
            set(idEq + static_cast<long long>(v) * (L + 1) + p, j);
            for (int b = p; b < L; b++) set(idLe + static_cast<long long>(v) * L + b, j);
        }
    }
    fillTable();
    return true;
}

Meaning Signatures::meaningOf(long long id) const {
    Meaning mn;
    if (id == 0) return mn;
    // The tests go up through the block starts, so each needs only its upper end. Ge is stored
    // from bound 1, hence the + 1.
    if (id < idOn) mn.kind = Kind::Arc, mn.a = static_cast<int>(id - idArc);
    else if (id < idGe) mn.kind = Kind::On, mn.a = static_cast<int>(id - idOn);
    else if (id < idEq) mn.kind = Kind::Ge, mn.a = static_cast<int>((id - idGe) / L), mn.b = static_cast<int>((id - idGe) % L) + 1;
    else if (id < idArcAt) mn.kind = Kind::Eq, mn.a = static_cast<int>((id - idEq) / (L + 1)), mn.b = static_cast<int>((id - idEq) % (L + 1));
    else if (id < idLe) mn.kind = Kind::ArcAt, mn.a = static_cast<int>((id - idArcAt) / L), mn.b = static_cast<int>((id - idArcAt) % L);
    else mn.kind = Kind::Le, mn.a = static_cast<int>((id - idLe) / L), mn.b = static_cast<int>((id - idLe) % L);
    return mn;
}

long long Signatures::idOf(Kind kd, int a, int b) const {
    switch (kd) {
        // Without the range check, a bound outside its row would name a neighbouring vertex's
        // meaning.
        case Kind::Ge: return b >= 1 && b <= L ? idGe + static_cast<long long>(a) * L + b - 1 : -1;
        case Kind::Eq: return b >= 0 && b <= L ? idEq + static_cast<long long>(a) * (L + 1) + b : -1;
        case Kind::ArcAt: return b >= 0 && b < L ? idArcAt + static_cast<long long>(a) * L + b : -1;
        case Kind::Le: return b >= 0 && b < L ? idLe + static_cast<long long>(a) * L + b : -1;
        default: return -1;
    }
}

bool Signatures::zero(long long id) const {
    const uint64_t* w = of(id);
    return std::all_of(w, w + W, [](uint64_t x) { return x == 0; });
}

uint64_t Signatures::hashOf(const uint64_t* w) const {
    uint64_t h = 0x243f6a8885a308d3ull;
    for (size_t i = 0; i < W; i++) h = (h ^ w[i]) * 0x100000001b3ull + (h >> 29);
    return h;
}

// The slot of signature w: the one that holds it, or the empty one where it
// would go.
size_t Signatures::slotOf(const uint64_t* w) const {
    // The mask needs a power of two, and the probing ends only because fillTable leaves at least
    // half the slots empty.
    size_t i = static_cast<size_t>(hashOf(w)) & (slots - 1);
    while (table[i] >= 0 && !agrees(table[i], w)) i = (i + 1) & (slots - 1);
    return i;
}

// The ids in the order of preference, so that the first id with a signature
// keeps its slot; the ids that no sample makes true share id 0's.
void Signatures::fillTable() {
    // Starts at 1 for id 0; 9 signatures give 32 slots, as 16 < 18.
    size_t nonzero = 1;
    for (long long id = 1; id < nIds; id++) nonzero += !zero(id);
    slots = 16;
    while (slots < 2 * nonzero) slots *= 2;
    table.assign(slots, -1);
    for (long long id = 0; id < nIds; id++) {
        if (id > 0 && zero(id)) continue;  // id 0's
        const size_t i = slotOf(of(id));
        if (table[i] < 0) table[i] = static_cast<int>(id);
    }
}

}  // namespace recognition
}  // namespace Quodrel
