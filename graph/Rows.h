// Tables of the graph engine addressed by vertex, arc or depth numbers.
//
// Numbers are ints, as the map states them; the conversion to a container
// index is written once, here, rather than at every use. Rows holds
// per-vertex lists (out-arcs, in-neighbours, ...) in compressed form: row u
// is items[start[u] .. start[u + 1]), one contiguous run, walked with a
// range-for over `rows[u]`.
#ifndef Quodrel_Rows_h
#define Quodrel_Rows_h

#include <cstddef>
#include <vector>

namespace Quodrel {

// A vector indexed by int numbers (vertices, arcs, blocks, depths).
template <class T>
class Indexed : public std::vector<T> {
public:
    T& operator[](int i) { return std::vector<T>::operator[](static_cast<size_t>(i)); }
    const T& operator[](int i) const { return std::vector<T>::operator[](static_cast<size_t>(i)); }
    void assign(int n, const T& value) { std::vector<T>::assign(static_cast<size_t>(n), value); }
    void resize(int n) { std::vector<T>::resize(static_cast<size_t>(n)); }
};

// One row: a contiguous run of items.
template <class T>
struct Row {
    const T* first;
    const T* last;
    const T* begin() const { return first; }
    const T* end() const { return last; }
};

template <class T>
struct Rows {
    Indexed<int> start;  // n + 1 entries
    std::vector<T> items;

    Row<T> operator[](int u) const { return {items.data() + start[u], items.data() + start[u + 1]}; }

    // Row u from lists[u], each list turned into its row by `row`.
    template <class List, class MakeRow>
    void build(std::vector<List>& lists, MakeRow row) {
        start.assign(1, 0);
        items.clear();
        for (List& l : lists) {
            row(l, items);
            start.push_back(static_cast<int>(items.size()));
        }
    }
};

}  // namespace Quodrel

#endif
