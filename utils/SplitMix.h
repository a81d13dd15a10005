// splitmix64: a small, fast generator of well-mixed 64-bit words from a
// counter. Fixed seeds keep runs reproducible.
#ifndef Quodrel_SplitMix_h
#define Quodrel_SplitMix_h

#include <cstdint>

namespace Quodrel {

// The next word of the sequence that `state` stands for; advances `state`.
inline uint64_t splitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace Quodrel

#endif
