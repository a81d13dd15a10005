// The meaning of an auxiliary variable in terms of a path P, as the
// recognizer (recognize/Recognizer.h) guesses it from sample paths and
// checks it in R.
#ifndef Quodrel_Meaning_h
#define Quodrel_Meaning_h

#include <cstdint>

namespace Quodrel {
namespace recognition {

// `a` and `b` as the kind says.
enum class Kind : uint8_t {
    Const,  // false
    Arc,    // arc a is on P
    On,     // vertex a is on P
    Ge,     // vertex a is on P at position b or later (b >= 1)
    Eq,     // vertex a is on P at position b (b >= 0)
    ArcAt,  // arc a is on P and leaves P's vertex at position b
    Le,     // vertex a is on P at position b or earlier (0 <= b < L), as the
            // partial sums of an at-most-one over "v is P's k-th vertex"
    OrSet,  // P takes one of the arcs whose truth propagates auxiliary a;
            // with b = 1 (all pairs), or starts at one of the vertices whose
            // source variable propagates it (the bits, commanders and tree
            // nodes of an at-most-one over the source choice)
    Any,    // one of the auxiliaries y with a clause "y -> a" holds (a partial
            // sum of an at-most-one over auxiliaries)
};

struct Meaning {
    Kind kind = Kind::Const;
    int a = 0, b = 0;
    bool negated = false;
};

}  // namespace recognition
}  // namespace Quodrel

#endif
