// FrontierMemory: zeroed blocks for the frontier tables.
//
// A table is allocated afresh for every level and given back as soon as
// the level is read, so that the peak stays close to one level. Blocks of
// 2 MB and more come straight from mmap, aligned to 2 MB and marked for
// transparent huge pages: fresh zeroed memory is an empty table, mapped as
// it is written, at one page fault per 2 MB instead of one per 4 KB (with
// 4 KB pages, grid 12 took ten times the page faults of the old tables that
// were kept from level to level, and 1.7x the time). Smaller blocks come
// from calloc. Shrinking gives the tail back in place.
//
// A block read before it is written (an index: every probe reads its slot
// before an insertion writes it) is mapped for writing up front: a read of
// fresh memory maps the shared zero page, and the write after it copies
// the page and flushes the old mapping from every core that runs a thread
// of the process (on grid 13 with 4 threads, 7 % of the time went to those
// flushes and the page-table lock they take). The index is written all
// over anyway, as its slots are random, so nothing is committed in vain.
#ifndef Quodrel_FrontierMemory_h
#define Quodrel_FrontierMemory_h

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Quodrel {

constexpr size_t kFrontierHugePage = size_t(2) << 20;

inline size_t frontierRoundUp(size_t bytes) { return (bytes + kFrontierHugePage - 1) & ~(kFrontierHugePage - 1); }

// A zeroed block of `bytes`; null when there is no memory.
inline void* frontierAllocZeroed(size_t bytes) {
    if (bytes < kFrontierHugePage) return std::calloc(bytes ? bytes : 1, 1);
    const size_t len = frontierRoundUp(bytes);
    void* raw = mmap(nullptr, len + kFrontierHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t a = (r + kFrontierHugePage - 1) & ~static_cast<uintptr_t>(kFrontierHugePage - 1);
    if (a > r) munmap(raw, a - r);
    const uintptr_t end = r + len + kFrontierHugePage;
    if (end > a + len) munmap(reinterpret_cast<void*>(a + len), end - (a + len));
    madvise(reinterpret_cast<void*>(a), len, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(a);
}

// A zeroed block of `bytes` whose pages are all mapped for writing; null
// when there is no memory.
inline void* frontierAllocWritten(size_t bytes) {
    void* p = frontierAllocZeroed(bytes);
    if (!p || bytes < kFrontierHugePage) return p;
    const size_t len = frontierRoundUp(bytes);
#ifdef MADV_POPULATE_WRITE
    if (madvise(p, len, MADV_POPULATE_WRITE) == 0) return p;
#endif
    // Without the advice (an older kernel): one write per small page.
    for (size_t at = 0; at < len; at += 4096) static_cast<volatile char*>(p)[at] = 0;
    return p;
}

// The bytes of a block of `bytes` that the system really holds once its
// first `touched` bytes are written: a small block is all held (calloc), a
// large one by the huge pages written.
inline size_t frontierHeldBytes(size_t bytes, size_t touched) {
    if (bytes < kFrontierHugePage) return bytes;
    return std::min(frontierRoundUp(bytes), frontierRoundUp(touched));
}

// Gives back a block that frontierAllocZeroed or frontierShrink returned
// with this size.
inline void frontierFree(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < kFrontierHugePage)
        std::free(p);
    else
        munmap(p, frontierRoundUp(bytes));
}

// The block cut from `had` to `keep` bytes (keep <= had, keep > 0): its
// first `keep` bytes, in place when the block came from mmap and stays
// large; null when there is no memory (the block is then unchanged).
inline void* frontierShrink(void* p, size_t had, size_t keep) {
    if (had < kFrontierHugePage) return std::realloc(p, keep);
    if (keep < kFrontierHugePage) {
        void* q = std::malloc(keep);
        if (!q) return nullptr;
        std::memcpy(q, p, keep);
        munmap(p, frontierRoundUp(had));
        return q;
    }
    const size_t from = frontierRoundUp(keep), to = frontierRoundUp(had);
    if (to > from) munmap(static_cast<char*>(p) + from, to - from);
    return p;
}

}  // namespace Quodrel

#endif
