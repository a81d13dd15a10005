// Binary max-heap of variables ordered by activity, with a position index
// per variable so that a bumped variable can move up in O(log n).
#ifndef Sat_Heap_h
#define Sat_Heap_h

#include "solver/Vec.h"

namespace Sat {

// Keeps heap and indices as inverse maps: each move of a variable also rewrites its position.
// Activities are read through a reference to the caller's vector, so changing one does not reorder
// anything until decrease is called for that variable.
class Heap {
    const vec<double>& activity;
    vec<int> heap;     // variables in heap order
    vec<int> indices;  // position of each variable, -1 if absent

    static inline int left(int i) { return i * 2 + 1; }
    static inline int right(int i) { return (i + 1) * 2; }
    static inline int parent(int i) { return (i - 1) >> 1; }
    // "Less" means higher activity, which is why removeMin returns the most active variable and
    // decrease follows an increase in activity.
    bool lt(int a, int b) const { return activity[a] > activity[b]; }

    void percolateUp(int i) {
        int x = heap[i];
        int p = parent(i);
        // Parents slide down into the gap and x is written once at the end. Testing i != 0 first
        // matters, since the root's parent index is -1.
        while (i != 0 && lt(x, heap[p])) {
            heap[i] = heap[p];
            indices[heap[p]] = i;
            i = p;
            p = parent(p);
        }
        heap[i] = x;
        indices[x] = i;
    }

    void percolateDown(int i) {
        int x = heap[i];
        while (left(i) < heap.size()) {
            int child = right(i) < heap.size() && lt(heap[right(i)], heap[left(i)]) ? right(i) : left(i);
            if (!lt(heap[child], x)) break;
            heap[i] = heap[child];
            indices[heap[i]] = i;
            i = child;
        }
        heap[i] = x;
        indices[x] = i;
    }

public:
    explicit Heap(const vec<double>& a) : activity(a) {}

    int size() const { return heap.size(); }
    bool empty() const { return heap.size() == 0; }
    bool inHeap(int n) const { return n < indices.size() && indices[n] >= 0; }
    int operator[](int index) const { return heap[index]; }

    void decrease(int n) { percolateUp(indices[n]); }

    // The variable must not be in the heap already, or it would hold two slots with one recorded
    // position.
    void insert(int n) {
        indices.growTo(n + 1, -1);
        indices[n] = heap.size();
        heap.push(n);
        percolateUp(indices[n]);
    }

    int removeMin() {
        int x = heap[0];
        heap[0] = heap.last();
        indices[heap[0]] = 0;
        // Must follow the line above: with one element left, heap[0] is x itself, and x has to end
        // up marked absent. The heap must not be empty on entry.
        indices[x] = -1;
        heap.pop();
        if (heap.size() > 1) percolateDown(0);
        return x;
    }

    void build(const vec<int>& ns) {
        for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
        heap.clear();
        for (int i = 0; i < ns.size(); i++) {
            indices.growTo(ns[i] + 1, -1);
            indices[ns[i]] = i;
            heap.push(ns[i]);
        }
        // Leaves are already valid heaps, so sifting starts at the last parent: with 5 variables,
        // at index 1, then 0.
        for (int i = heap.size() / 2 - 1; i >= 0; i--) percolateDown(i);
    }

    void clear(bool dealloc = false) {
        for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
        heap.clear(dealloc);
    }
};

}  // namespace Sat

#endif
