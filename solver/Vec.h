// vec<T>: the core's growable array. Growth is fixed (about 3/2 per step,
// rounded to even sizes) so that memory use is reproducible; elements are
// plain values relocated with realloc, which is also safe for nested vecs.
#ifndef Sat_Vec_h
#define Sat_Vec_h

#include <cassert>
#include <cstdint>
#include <algorithm>
#include <new>

#include "solver/XAlloc.h"

namespace Sat {

// Owns one heap buffer in which the first sz of cap slots are in use. Each path that adds elements
// goes through capacity(), except push_, which relies on room reserved beforehand. Growth may move
// the buffer, so pointers and references into it last only until the next growth. Removal lowers
// sz and keeps the buffer; clear(true), also run by the destructor, frees it.
template <class T>
class vec {
    T* data;
    int sz;
    int cap;

    // Copying is deleted because two vecs sharing one buffer would both free it; use copyTo or
    // moveTo.
    vec<T>& operator=(vec<T>& other) = delete;
    vec(vec<T>& other) = delete;

public:
    vec() : data(nullptr), sz(0), cap(0) {}
    explicit vec(int size) : data(nullptr), sz(0), cap(0) { growTo(size); }
    vec(int size, const T& pad) : data(nullptr), sz(0), cap(0) { growTo(size, pad); }
    ~vec() { clear(true); }

    operator T*(void) { return data; }

    int size() const { return sz; }
    void shrink(int nelems) {
        assert(nelems <= sz);
        for (int i = 0; i < nelems; i++) sz--, data[sz].~T();
    }
    // Runs no destructors, so it takes constant time but suits only elements that need no cleanup.
    void shrink_(int nelems) {
        assert(nelems <= sz);
        sz -= nelems;
    }
    int capacity() const { return cap; }
    void capacity(int min_cap);
    void growTo(int size);
    void growTo(int size, const T& pad);
    void clear(bool dealloc = false);

    void push() {
        if (sz == cap) capacity(sz + 1);
        new (&data[sz]) T();
        sz++;
    }
    void push(const T& elem) {
        if (sz == cap) capacity(sz + 1);
        data[sz++] = elem;
    }
    void push_(const T& elem) {
        assert(sz < cap);
        data[sz++] = elem;
    }
    void pop() {
        assert(sz > 0);
        sz--, data[sz].~T();
    }
    const T& last() const { return data[sz - 1]; }
    T& last() { return data[sz - 1]; }

    const T& operator[](int index) const { return data[index]; }
    T& operator[](int index) { return data[index]; }

    void copyTo(vec<T>& copy) const {
        copy.clear();
        copy.growTo(sz);
        for (int i = 0; i < sz; i++) copy[i] = data[i];
    }
    // Frees dest's old buffer, then hands over this one; the source ends empty and reusable.
    void moveTo(vec<T>& dest) {
        dest.clear(true);
        dest.data = data;
        dest.sz = sz;
        dest.cap = cap;
        data = nullptr;
        sz = 0;
        cap = 0;
    }
};

template <class T>
void vec<T>::capacity(int min_cap) {
    if (cap >= min_cap) return;
    // In 64 bits: min_cap - cap + 1 alone can pass INT32_MAX.
    int64_t add = std::max((static_cast<int64_t>(min_cap) - cap + 1) & ~int64_t(1),
                           static_cast<int64_t>(((cap >> 1) + 2) & ~1));
    // Example of pushes from empty: cap goes 0, 2, 4, 8, 14; at 8 the step is max(2, (4 + 2) & ~1)
    // = 6.
    if (add > static_cast<int64_t>(INT32_MAX) - cap) throw OutOfMemoryException();
    cap += static_cast<int>(add);
    data = static_cast<T*>(xrealloc(static_cast<void*>(data), static_cast<size_t>(cap) * sizeof(T)));
}

template <class T>
void vec<T>::growTo(int size, const T& pad) {
    if (sz >= size) return;
    capacity(size);
    for (int i = sz; i < size; i++) data[i] = pad;
    sz = size;
}

// Never shrinks; new slots are value-initialised, so plain integers start at 0.
template <class T>
void vec<T>::growTo(int size) {
    if (sz >= size) return;
    capacity(size);
    for (int i = sz; i < size; i++) new (&data[i]) T();
    sz = size;
}

template <class T>
void vec<T>::clear(bool dealloc) {
    if (data != nullptr) {
        for (int i = 0; i < sz; i++) data[i].~T();
        sz = 0;
        // Without dealloc the capacity stays, so a scratch vec can be refilled without allocating.
        if (dealloc) free(data), data = nullptr, cap = 0;
    }
}

}  // namespace Sat

#endif
