// The pieces of a frontier state's key: the codes of a frontier vertex, the
// state decoded, one item's plan, the layout of the codes and clause bits
// in the key's words, and bit access across word boundaries.
#ifndef Quodrel_FrontierKey_h
#define Quodrel_FrontierKey_h

#include <cstdint>

namespace Quodrel {
namespace frontier {


constexpr int kMaxSlots = 64;
constexpr int kMaxKeyWords = 4;

// Codes of a frontier vertex.
enum : uint8_t {
    kUntouched = 0,
    kFull = 1,
    kToPlacedA = 2,  // directed: a head whose fragment starts at the placed start; undirected: an end tied to a placed A end
    kToPlacedB = 3,  // directed: a tail whose fragment ends at the placed end; undirected: tied to a placed B end
    kFirstLabel = 4  // directed: 4 + 2k tail, 5 + 2k head of free fragment k; undirected: 4 + k
};

// One item's processing plan.
struct Step {
    int a = -1, b = -1;  // slots of the two endpoints
    int u = 0, v = 0;    // the vertices (u -> v when directed)
    uint32_t mult = 1;
    bool leaveA = false, leaveB = false;
    int litBegin = 0, litEnd = 0;      // clause literals on this item
    int closeBegin = 0, closeEnd = 0;  // clause slots closing after it
};

struct Decoded {
    uint8_t c[kMaxSlots];
    uint64_t cl[kMaxKeyWords];  // open clause bits, by clause slot
    bool done;
};

struct Layout {
    int slots = 0, bits = 1, clauseBits = 0;
};

inline uint64_t getBits(const uint64_t* w, int pos, int nb) {
    int i = pos >> 6, o = pos & 63;
    uint64_t x = w[i] >> o;
    if (o + nb > 64) x |= w[i + 1] << (64 - o);
    return nb == 64 ? x : x & ((1ull << nb) - 1);
}

inline void putBits(uint64_t* w, int pos, int nb, uint64_t x) {
    int i = pos >> 6, o = pos & 63;
    w[i] |= x << o;
    if (o + nb > 64) w[i + 1] |= x >> (64 - o);
}

}  // namespace frontier
}  // namespace Quodrel

#endif
