// Component cache: per end vertex, a hash map from the set of visited
// vertices to the number of paths counted below that situation.
#ifndef Quodrel_cache_h
#define Quodrel_cache_h

#include <gmpxx.h>

#include <cstdint>
#include <vector>

namespace Quodrel {

struct BitVec {
    int nbits = 0;
    uint32_t* bits = nullptr;
};

class Cache {
public:
    uint64_t capacityBytes = 0;
    uint64_t usedBytes = 0;
    uint64_t lookups = 0;
    uint64_t hits = 0;
    uint32_t reductions = 0;
};

}  // namespace Quodrel

#endif
