// Memory exhaustion in the core containers: one exception type, thrown by
// growth of vec and of the clause arena, and a realloc that throws it.
#ifndef Sat_XAlloc_h
#define Sat_XAlloc_h

#include <cerrno>
#include <cstdlib>

namespace Sat {

class OutOfMemoryException {};

static inline void* xrealloc(void* ptr, size_t size) {
    void* mem = realloc(ptr, size);
    if (mem == nullptr && size != 0 && errno == ENOMEM) throw OutOfMemoryException();
    if (mem == nullptr && size != 0) throw OutOfMemoryException();
    return mem;
}

}  // namespace Sat

#endif
