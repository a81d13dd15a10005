// kit::Bitset: a fixed-size set of bits held in 64-bit words, zero-filled
// when created. Used for the adjacency rows of equivalent-literal merging
// and of the primal graph, where a constant-time membership test per pair
// is what matters and n-squared bits are affordable below the variable
// limits of those steps.
#ifndef kit_bitset_h
#define kit_bitset_h

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace kit {

class Bitset {
public:
    Bitset() = default;
    explicit Bitset(int nbits) { resize(nbits); }
    ~Bitset() { std::free(words); }

    Bitset(const Bitset&) = delete;
    Bitset& operator=(const Bitset&) = delete;
    Bitset(Bitset&& other) noexcept : words(other.words), nWords(other.nWords) {
        other.words = nullptr;
        other.nWords = 0;
    }
    Bitset& operator=(Bitset&& other) noexcept {
        std::swap(words, other.words);
        std::swap(nWords, other.nWords);
        return *this;
    }

    // Drops the old contents; all `nbits` bits are clear afterwards.
    void resize(int nbits) {
        std::free(words);
        words = nullptr;
        nWords = nbits > 0 ? (static_cast<size_t>(nbits) + 63) / 64 : 0;
        if (nWords > 0) {
            words = static_cast<uint64_t*>(std::calloc(nWords, sizeof(uint64_t)));
            if (words == nullptr) throw std::bad_alloc();
        }
    }

    bool test(int k) const { return (words[k >> 6] >> (k & 63)) & 1u; }
    void set(int k) { words[k >> 6] |= uint64_t(1) << (k & 63); }
    void reset(int k) { words[k >> 6] &= ~(uint64_t(1) << (k & 63)); }
    size_t wordCount() const { return nWords; }

private:
    uint64_t* words = nullptr;
    size_t nWords = 0;
};

}  // namespace kit

#endif
