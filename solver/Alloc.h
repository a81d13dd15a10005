// RegionAllocator: an arena of 32-bit words addressed by offsets. Freed
// space is only counted as waste; garbage collection copies the live records
// into a fresh arena. Growth is about 13/8 per step.
#ifndef Sat_Alloc_h
#define Sat_Alloc_h

#include <cstdint>

#include "solver/XAlloc.h"

namespace Sat {

// Hands out records by advancing sz and returns the start offset of each, so a Ref stays valid
// when growth moves the buffer, whereas a pointer from lea or operator[] may not.
template <class T>
class RegionAllocator {
    T* memory;
    uint32_t sz;
    uint32_t cap;
    uint32_t wasted_;

    void capacity(uint32_t min_cap);

public:
    typedef uint32_t Ref;
    enum { Ref_Undef = UINT32_MAX };
    enum { Unit_Size = sizeof(uint32_t) };

    explicit RegionAllocator(uint32_t start_cap = 1024 * 1024) : memory(nullptr), sz(0), cap(0), wasted_(0) {
        capacity(start_cap);
    }
    ~RegionAllocator() {
        // The :: is needed because the member free(int), which only counts waste, hides the C
        // function.
        if (memory != nullptr) ::free(memory);
    }
    RegionAllocator(const RegionAllocator&) = delete;
    RegionAllocator& operator=(const RegionAllocator&) = delete;

    uint32_t size() const { return sz; }
    uint32_t getCap() const { return cap; }
    uint32_t wasted() const { return wasted_; }

    Ref alloc(int size);
    void free(int size) { wasted_ += size; }

    T& operator[](Ref r) { return memory[r]; }
    const T& operator[](Ref r) const { return memory[r]; }
    T* lea(Ref r) { return &memory[r]; }
    const T* lea(Ref r) const { return &memory[r]; }
    Ref ael(const T* t) { return static_cast<Ref>(t - &memory[0]); }

    // Hands the buffer over without copying and drops whatever `to` held. Nulling memory here
    // keeps the destructor from freeing the same block twice.
    void moveTo(RegionAllocator& to) {
        if (to.memory != nullptr) ::free(to.memory);
        to.memory = memory;
        to.sz = sz;
        to.cap = cap;
        to.wasted_ = wasted_;
        memory = nullptr;
        sz = cap = wasted_ = 0;
    }
};

template <class T>
void RegionAllocator<T>::capacity(uint32_t min_cap) {
    if (cap >= min_cap) return;
    uint32_t prev_cap = cap;
    // From empty the capacity goes 0, 2, 4, 8, 14, so a request for 10 ends at 14. The + 2 gets
    // growth off zero, and a 32-bit wrap shows up as a cap no larger than before.
    while (cap < min_cap) {
        uint32_t delta = ((cap >> 1) + (cap >> 3) + 2) & ~1u;
        cap += delta;
        if (cap <= prev_cap) throw OutOfMemoryException();
        prev_cap = cap;
    }
    memory = static_cast<T*>(xrealloc(memory, sizeof(T) * static_cast<size_t>(cap)));
}

template <class T>
typename RegionAllocator<T>::Ref RegionAllocator<T>::alloc(int size) {
    uint32_t prev_sz = sz;
    capacity(sz + size);
    sz += size;
    // When sz + size wraps, capacity sees a small request and may return at once, so the wrap is
    // caught here.
    if (sz < prev_sz) throw OutOfMemoryException();
    return prev_sz;
}

}  // namespace Sat

#endif
