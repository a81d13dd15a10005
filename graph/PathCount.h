// PathCount: what the graph engine counts for one situation. Either the
// number of paths, or, counting by length, the number of paths of each
// length 0 .. cap - 1: a polynomial in x (x^k for a path of k arcs)
// truncated at x^cap. Taking an arc first multiplies by x, joining the
// parts of a path at a cut vertex multiplies the parts' polynomials; the
// cap is the longest path the count can hold, so the truncation drops
// nothing. The mode is set once (init) and every operation of the plain
// count is one test of it away from the mpz operation it replaces.
#ifndef Quodrel_PathCount_h
#define Quodrel_PathCount_h

#include <gmpxx.h>

#include <vector>

namespace Quodrel {

class PathCount {
public:
    // cap 0: the number only; otherwise lengths 0 .. cap - 1.
    void init(int capLengths) {
        cap = capLengths;
        byLen.assign(static_cast<size_t>(cap), 0);
        n = 0;
    }
    bool lengths() const { return cap > 0; }

    void zero() {
        if (cap == 0)
            n = 0;
        else
            for (mpz_class& c : byLen) c = 0;
    }
    // The empty path (length 0) alone.
    void one() {
        zero();
        if (cap == 0)
            n = 1;
        else
            byLen[0] = 1;
    }
    bool isZero() const {
        if (cap == 0) return n == 0;
        for (const mpz_class& c : byLen)
            if (c != 0) return false;
        return true;
    }
    // += t
    void add(const PathCount& t) {
        if (cap == 0) {
            n += t.n;
            return;
        }
        for (size_t k = 0; k < byLen.size(); k++) byLen[k] += t.byLen[k];
    }
    // += mult * x * t: the paths of t, each after one of `mult` parallel arcs.
    void addArcs(const PathCount& t, unsigned long mult) {
        if (cap == 0) {
            mpz_addmul_ui(n.get_mpz_t(), t.n.get_mpz_t(), mult);
            return;
        }
        for (size_t k = 1; k < byLen.size(); k++)
            if (t.byLen[k - 1] != 0) mpz_addmul_ui(byLen[k].get_mpz_t(), t.byLen[k - 1].get_mpz_t(), mult);
    }
    // *= mult * x: each path continued by one of `mult` parallel arcs.
    void timesArcs(unsigned long mult) {
        if (cap == 0) {
            n *= mult;
            return;
        }
        for (size_t k = byLen.size() - 1; k > 0; k--) mpz_mul_ui(byLen[k].get_mpz_t(), byLen[k - 1].get_mpz_t(), mult);
        byLen[0] = 0;
    }
    // *= t, truncated at the cap; `scratch` is a PathCount of the same mode.
    void times(const PathCount& t, PathCount& scratch) {
        if (cap == 0) {
            n *= t.n;
            return;
        }
        scratch.zero();
        for (size_t i = 0; i < byLen.size(); i++) {
            if (byLen[i] == 0) continue;
            for (size_t j = 0; i + j < byLen.size(); j++)
                if (t.byLen[j] != 0)
                    mpz_addmul(scratch.byLen[i + j].get_mpz_t(), byLen[i].get_mpz_t(), t.byLen[j].get_mpz_t());
        }
        byLen.swap(scratch.byLen);
    }

    // The number of paths, whatever their lengths.
    mpz_class total() const {
        if (cap == 0) return n;
        mpz_class s = 0;
        for (const mpz_class& c : byLen) s += c;
        return s;
    }

    // The count itself: `n`, or byLen[0 .. cap - 1].
    mpz_class n;
    std::vector<mpz_class> byLen;

private:
    int cap = 0;
};

}  // namespace Quodrel

#endif
