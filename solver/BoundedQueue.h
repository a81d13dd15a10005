// Fixed-size moving average of unsigned values, used by the restart policy:
// recent LBDs against the long-run mean, recent trail sizes for blocking.
#ifndef Sat_BoundedQueue_h
#define Sat_BoundedQueue_h

#include <cstdint>

#include "solver/Vec.h"

namespace Sat {

class BoundedQueue {
    vec<unsigned> elems;
    int first = 0;  // write position
    int last = 0;   // oldest element
    uint64_t sumOfQueue = 0;
    int maxSize = 0;
    int queueSize = 0;
    bool expComputed = false;
    double expFactor = 0.0;
    double expValue = 0.0;

public:
    void initSize(int n) {
        elems.growTo(n);
        maxSize = n;
        queueSize = 0;
        first = last = 0;
        sumOfQueue = 0;
        for (int i = 0; i < n; i++) elems[i] = 0;
        expFactor = 2.0 / (n + 1);
    }

    void push(unsigned x) {
        expComputed = false;
        if (queueSize == maxSize) {
            sumOfQueue -= elems[last];
            if (++last == maxSize) last = 0;
        } else {
            queueSize++;
        }
        sumOfQueue += x;
        elems[first] = x;
        if (++first == maxSize) first = last = 0;
    }

    bool isValid() const { return queueSize == maxSize; }
    // Only meaningful on a non-empty queue; an empty one averages to 0.
    unsigned getAvg() const {
        return queueSize == 0 ? 0u : static_cast<unsigned>(sumOfQueue / static_cast<uint64_t>(queueSize));
    }
    void fastClear() {
        first = last = 0;
        queueSize = 0;
        sumOfQueue = 0;
    }
    int size() const { return queueSize; }
    int capacity() const { return maxSize; }
    uint64_t sum() const { return sumOfQueue; }
};

}  // namespace Sat

#endif
