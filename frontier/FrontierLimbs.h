// Counts as little-endian arrays of 64-bit words: a scaled addition that
// returns the carry out of the top word, and the conversion to GMP.
#ifndef Quodrel_FrontierLimbs_h
#define Quodrel_FrontierLimbs_h

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>

namespace Quodrel {
namespace frontier {


// Adds mult * src (`sl` words) into dst (`dl` >= sl words) and returns
// the carry out of dst's top word.
inline uint64_t addScaledLimbs(uint64_t* d, size_t dl, const uint64_t* s, size_t sl, uint64_t mult) {
    if (mult == 1) {
        uint64_t carry = 0;
        size_t k = 0;
        for (; k < sl; k++) {
            uint64_t t = d[k] + carry;
            carry = t < carry;
            d[k] = t + s[k];
            carry += d[k] < t;
        }
        for (; carry && k < dl; k++) carry = ++d[k] == 0;
        return carry;
    }
    unsigned __int128 carry = 0;
    size_t k = 0;
    for (; k < sl; k++) {
        unsigned __int128 t = static_cast<unsigned __int128>(s[k]) * mult + d[k] + carry;
        d[k] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    for (; carry && k < dl; k++) {
        unsigned __int128 t = static_cast<unsigned __int128>(d[k]) + carry;
        d[k] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    return static_cast<uint64_t>(carry);
}

inline void limbsToMpz(const uint64_t* x, size_t limbs, mpz_class& out) {
    mpz_import(out.get_mpz_t(), limbs, -1, sizeof(uint64_t), 0, 0, x);
}

}  // namespace frontier
}  // namespace Quodrel

#endif
