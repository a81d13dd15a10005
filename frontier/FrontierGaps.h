// FrontierGaps: under a length bound, the fewest arcs a frontier state still
// has to use before its path is complete (frontier/FrontierGaps.cpp), so
// that a sweep drops the states none of whose lengths can finish within the
// bound.
//
// The used items of a state that is not done form path fragments, each with
// its ends on the frontier unless an end is the placed start or end. The
// finished path runs through all of them in some order, with at least one
// new arc between two consecutive fragments (they share no vertex), new
// arcs from an allowed start to the first fragment unless the start is
// placed, and from the last one to an allowed end unless the end is placed.
// A gap before a fragment's open tail is at least the fewest arcs from any
// allowed start to it, one after an open head at least the fewest arcs from
// it to any allowed end (breadth-first distances over all items: the items
// still to come are among them, so the distances never overstate). With no
// fragment yet, the path still needs the fewest arcs from a start to an
// end (undirected: one edge at least).
#ifndef Quodrel_FrontierGaps_h
#define Quodrel_FrontierGaps_h

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontier/FrontierInput.h"
#include "frontier/FrontierKey.h"

namespace Quodrel {
namespace frontier {

class FrontierGaps {
public:
    FrontierGaps() = default;  // off
    // On only where the bound binds: some simple path would be longer.
    // `slack`: added to every answer, a deliberate fault for the tests.
    FrontierGaps(const FrontierInput& in, const std::vector<Step>& steps, int slots, int slack = 0);

    bool on() const { return active; }

    // The fewest arcs any completion of state d (not done) still uses, d
    // being a successor made at step i.
    int needed(const Decoded& d, size_t i) const {
        const int* from = gapFrom.data() + i * static_cast<size_t>(slots);
        const int* to = gapTo.data() + i * static_cast<size_t>(slots);
        int minIn = kFar, minOut = kFar;
        if (directed) {
            int free = 0;
            bool start = false, end = false;
            for (int s = 0; s < slots; s++) {
                const int c = d.c[s];
                if (c <= kFull) continue;
                if (c == kToPlacedA) {
                    start = true;
                    minOut = std::min(minOut, to[s]);
                } else if (c == kToPlacedB) {
                    end = true;
                    minIn = std::min(minIn, from[s]);
                } else if (((c - kFirstLabel) & 1) == 0) {
                    free++;
                    minIn = std::min(minIn, from[s]);
                } else {
                    minOut = std::min(minOut, to[s]);
                }
            }
            const int fragments = free + start + end;
            if (fragments == 0) return startToEnd + slack;
            return fragments - 1 + (start ? 0 : minIn) + (end ? 0 : minOut) + slack;
        }
        int openEnds = 0, tied = 0;
        for (int s = 0; s < slots; s++) {
            const int c = d.c[s];
            if (c <= kFull) continue;
            if (c == kToPlacedA || c == kToPlacedB)
                tied++;
            else
                openEnds++;
            minOut = std::min(minOut, to[s]);
        }
        const int fragments = openEnds / 2 + tied;
        if (fragments == 0) return 1 + slack;
        return fragments - 1 + (2 - tied) * minOut + slack;
    }

private:
    // Past every bound; small enough that sums of a few do not overflow.
    static constexpr int kFar = 1 << 24;

    bool active = false;
    bool directed = true;
    int slots = 0;
    int slack = 0;
    int startToEnd = 0;
    // Per step and slot: the fewest arcs from an allowed start to the
    // slot's vertex, and from it to an allowed end (undirected: to any end).
    std::vector<int> gapFrom, gapTo;
};

}  // namespace frontier
}  // namespace Quodrel

#endif
