// Sat::sort: selection sort for short arrays, quicksort on the middle
// element otherwise. Not stable; the order it leaves equal elements in is
// part of the behaviour (it decides which learnt clauses a reduction drops
// and how the help listing orders options of one group), so keep it as is.
#ifndef Sat_Sort_h
#define Sat_Sort_h

#include "solver/Vec.h"

namespace Sat {

template <class T>
struct LessThan_default {
    bool operator()(T x, T y) const { return x < y; }
};

template <class T, class LessThan>
void selectionSort(T* array, int size, LessThan lt) {
    int i, j, best_i;
    T tmp;
    for (i = 0; i < size - 1; i++) {
        best_i = i;
        for (j = i + 1; j < size; j++) {
            if (lt(array[j], array[best_i])) best_i = j;
        }
        tmp = array[i];
        array[i] = array[best_i];
        array[best_i] = tmp;
    }
}

template <class T, class LessThan>
void sort(T* array, int size, LessThan lt) {
    if (size <= 15) {
        selectionSort(array, size, lt);
    } else {
        T pivot = array[size / 2];
        T tmp;
        int i = -1;
        int j = size;
        for (;;) {
            do i++;
            while (lt(array[i], pivot));
            do j--;
            while (lt(pivot, array[j]));
            if (i >= j) break;
            tmp = array[i];
            array[i] = array[j];
            array[j] = tmp;
        }
        sort(array, i, lt);
        sort(&array[i], size - i, lt);
    }
}

template <class T>
void sort(T* array, int size) {
    sort(array, size, LessThan_default<T>());
}

template <class T, class LessThan>
void sort(vec<T>& v, LessThan lt) {
    sort(static_cast<T*>(v), v.size(), lt);
}

template <class T>
void sort(vec<T>& v) {
    sort(v, LessThan_default<T>());
}

}  // namespace Sat

#endif
