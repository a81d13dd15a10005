// SweepPlan: the items of a frontier plan laid out for a sweep: per step
// (item in the order) the frontier slots of its ends and its clause
// literals, the frontier's layout in a key, and per clause where it opens
// and closes (frontier/SweepPlan.cpp).
#ifndef Quodrel_SweepPlan_h
#define Quodrel_SweepPlan_h

#include <cstdint>
#include <vector>

#include "frontier/FrontierKey.h"
#include "frontier/FrontierOrder.h"

namespace Quodrel {
namespace frontier {


// The items' plan for a sweep: per step (item in the order) its slots and
// clause literals, the frontier's layout in a key, and per clause where it
// opens and closes.
struct SweepPlan {
    std::vector<Step> steps;
    std::vector<int> litSlot, closeSlot;
    std::vector<char> litPositive;
    std::vector<std::vector<int>> clauseSlot;       // per clause: its slot
    std::vector<int> clauseFirst, clauseLast;        // per clause: its first and last step
    std::vector<int> itemPos;                        // per item: its step
    std::vector<int> vertexLast;                     // per vertex: its last step (-1: none)
    std::vector<std::vector<int>> litClauses;        // per step: the clauses it is a literal of
    std::vector<std::vector<char>> litSigns;         // ... and whether positively
    std::vector<std::vector<int>> closesAt, opensAt;  // per step: the clauses closing, opening
    std::vector<std::vector<uint64_t>> openAfter;    // per step: the clause slots open after it
    std::vector<double> stepCost;                    // per step: the estimated work up to it, summed
    std::vector<int> seenAfter;                      // per step: the vertices met up to it
    int nSlots = 0, nCSlots = 0;
    Layout lay;
    int keyWords = 0;
    // For tests only: arcs added to what every state is taken to still
    // need under a bound (frontier/FrontierGaps.h), a wrong cut that drops
    // states that could finish.
    int gapSlack = 0;
};

// Fills the plan for the order of `pl`; false when the frontier does not fit
// a key (kMaxSlots slots, kMaxKeyWords words).
bool planSweep(const FrontierPlan& pl, SweepPlan& sp);

}  // namespace frontier
}  // namespace Quodrel

#endif
