// The solver's vocabulary: variables, literals, three-valued truth bytes,
// clause records inside the word arena, and lazily cleaned watch lists.
//
// A literal is one int, 2*var+sign, so per-literal tables are indexed by it
// directly. A clause is three header words, its literals, and optionally one
// extra word (activity for learnt clauses, abstraction for originals); it is
// addressed by a 32-bit word offset so a watcher fits in two words.
#ifndef Sat_SolverTypes_h
#define Sat_SolverTypes_h

#include <cassert>
#include <cstdint>
#include <cstring>

#include "solver/Alloc.h"
#include "solver/Sort.h"
#include "solver/Vec.h"

namespace Sat {

// Encodes literals and truth values as small integers and keeps clauses as variable-length records
// addressed by CRef. ClauseAllocator::alloc reserves the words and builds the Clause in place; the
// record's own flags later tell free and reloc how long it is. Deletion is split: a clause is
// marked, the lists that watch it are smudged, and OccLists drops the stale entries at the next
// lookup or cleanAll. Until then the marked record must stay readable, because the deletion
// predicate looks at it. Compaction copies records to a second arena with reloc, which leaves a
// forwarding reference behind.
typedef int Var;
#define var_Undef (-1)

struct Lit {
    int x;

    bool operator==(Lit p) const { return x == p.x; }
    bool operator!=(Lit p) const { return x != p.x; }
    // Sorting by x places equal and complementary literals of a variable side by side, so one pass
    // over neighbours finds both.
    bool operator<(Lit p) const { return x < p.x; }
};

// Variable 3 gives 6 for the positive literal and 7 for the negated one.
inline Lit makeLit(Var var, bool sign = false) {
    Lit p;
    p.x = var + var + static_cast<int>(sign);
    return p;
}
inline Lit operator~(Lit p) {
    Lit q;
    q.x = p.x ^ 1;
    return q;
}
// Flips the literal only when b is true.
inline Lit operator^(Lit p, bool b) {
    Lit q;
    q.x = p.x ^ static_cast<int>(b);
    return q;
}
inline bool sign(Lit p) { return p.x & 1; }
inline int var(Lit p) { return p.x >> 1; }
inline int toInt(Lit p) { return p.x; }
inline Lit toLit(int i) {
    Lit p;
    p.x = i;
    return p;
}

// Neither value may index a per-literal table. Negating one gives the other, since -2 ^ 1 is -1.
const Lit LitUndef = {-2};  // variable -1, sign 0
const Lit LitError = {-1};  // variable -1, sign 1

// Three-valued truth byte: LTrue 0, LFalse 1, LUndef 2 (any value with bit 1 set).
class lbool {
    uint8_t value;

public:
    constexpr explicit lbool(uint8_t v) : value(v) {}
    // The default is true, not undefined; pass LUndef explicitly where unassigned is meant.
    constexpr lbool() : value(0) {}
    // Inverted because true is encoded as 0.
    explicit lbool(bool x) : value(!x) {}

    // Two undefined bytes compare equal whatever their low bit, so 2 equals 3; defined values must
    // match exactly.
    bool operator==(lbool b) const {
        return ((b.value & 2) & (value & 2)) | (!(b.value & 2) & (value == b.value));
    }
    bool operator!=(lbool b) const { return !(*this == b); }
    // Flips true and false. An undefined 2 becomes 3, which is still undefined, so
    // Solver::value(Lit) can apply the sign without testing for assignment first.
    lbool operator^(bool b) const { return lbool(static_cast<uint8_t>(value ^ static_cast<uint8_t>(b))); }

    // The operands form a bit offset, 2*this + 8*b, into a packed table of two-bit answers. LUndef
    // && LFalse reads offset 4 + 8 = 12 and gets 1, LFalse: one false operand decides the result.
    // Both bytes must be at most 3, or the shift leaves the 32-bit word.
    lbool operator&&(lbool b) const {
        uint8_t sel = (this->value << 1) | (b.value << 3);
        uint8_t v = (0xF7F755F4 >> sel) & 3;
        return lbool(v);
    }
    // Same lookup as &&, but here a true operand decides even when the other is undefined.
    lbool operator||(lbool b) const {
        uint8_t sel = (this->value << 1) | (b.value << 3);
        uint8_t v = (0xFCFCF400 >> sel) & 3;
        return lbool(v);
    }
    uint8_t raw() const { return value; }
};

// The casts are required: a plain 0 converts equally well to uint8_t and bool, making the
// constructor call ambiguous.
constexpr lbool LTrue = lbool(static_cast<uint8_t>(0));
constexpr lbool LFalse = lbool(static_cast<uint8_t>(1));
constexpr lbool LUndef = lbool(static_cast<uint8_t>(2));

inline int toInt(lbool l) { return l.raw(); }

typedef RegionAllocator<uint32_t>::Ref CRef;
const CRef CRefUndef = RegionAllocator<uint32_t>::Ref_Undef;

// A clause record in the arena. Word 0 holds the flags, word 1 the size,
// word 2 the non-selector size; the literals follow, then the extra word.
class Clause {
    uint32_t header;
    // Also locates the extra word at words()[sz], so it must not change without moving that word.
    uint32_t sz;
    uint32_t nonSelSz;

    friend class ClauseAllocator;

    // The literals lie beyond the object itself, in words reserved by the arena. Copying a Clause
    // by value would copy the three header words only.
    uint32_t* words() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(this + 1); }

    // Private because the record needs wordsFor() words behind it. The size must be set before the
    // extra word is written, and the literals before calcAbstraction reads them.
    template <class V>
    Clause(const V& ps, bool useExtra, bool learnt) {
        // Cleared first, since the setters below preserve all other bits.
        header = 0;
        setLearnt(learnt);
        setHasExtra(useExtra);
        setDeletable(true);
        int n = static_cast<int>(ps.size());
        sz = static_cast<uint32_t>(n);
        nonSelSz = sz;
        for (int i = 0; i < n; i++) (*this)[i] = ps[i];
        if (useExtra) {
            if (learnt)
                setActivity(0.0f);
            else
                calcAbstraction();
        }
    }

public:
    // The fields fill the word completely: two mark bits, three flags, 26 LBD bits (5 to 30) and
    // the deletable bit.
    enum : uint32_t {
        MarkMask = 3u,
        LearntBit = 1u << 2,
        ExtraBit = 1u << 3,
        RelocBit = 1u << 4,
        LbdShift = 5,
        LbdMask = ((1u << 26) - 1) << 5,
        DeletableBit = 1u << 31
    };

    // Builds a 32-bit signature of the variables, ignoring signs; variables 3 and 35 share bit 3.
    // A bit set here but clear in another clause's signature proves that clause lacks one of these
    // variables. Requires the extra word.
    void calcAbstraction() {
        uint32_t abstraction = 0;
        for (int i = 0; i < size(); i++) abstraction |= 1u << (var((*this)[i]) & 31);
        words()[sz] = abstraction;
    }

    int size() const { return static_cast<int>(sz); }
    // Drops the last i literals. The extra word moves down first, while sz still locates it: with
    // 5 literals, shrink(2) copies words()[5] to words()[3]. An abstraction is not recomputed and
    // may keep bits of dropped variables.
    void shrink(int i) {
        assert(i <= size());
        if (has_extra()) words()[sz - i] = words()[sz];
        sz -= i;
    }
    void pop() { shrink(1); }
    bool learnt() const { return header & LearntBit; }
    void setLearnt(bool b) { header = b ? (header | LearntBit) : (header & ~LearntBit); }
    bool has_extra() const { return header & ExtraBit; }
    void setHasExtra(bool b) { header = b ? (header | ExtraBit) : (header & ~ExtraBit); }
    uint32_t mark() const { return header & MarkMask; }
    // Solver::WatcherDeleted treats mark 1 as deleted.
    void mark(uint32_t m) { header = (header & ~MarkMask) | (m & MarkMask); }
    bool reloced() const { return header & RelocBit; }
    CRef relocation() const { return words()[0]; }
    // Overwrites the first literal with the new address, so the literals must be copied
    // beforehand; header, size and extra word stay readable.
    void relocate(CRef c) {
        header |= RelocBit;
        words()[0] = c;
    }
    unsigned int lbd() const { return (header & LbdMask) >> LbdShift; }
    // Bits beyond the 26-bit field are cut off rather than saturated.
    void setLBD(unsigned int i) { header = (header & ~LbdMask) | ((i << LbdShift) & LbdMask); }
    bool canBeDel() const { return header & DeletableBit; }
    void setCanBeDel(bool b) { header = b ? (header | DeletableBit) : (header & ~DeletableBit); }
    void setDeletable(bool b) { setCanBeDel(b); }
    unsigned int sizeWithoutSelectors() const { return nonSelSz; }
    void setSizeWithoutSelectors(unsigned int n) { nonSelSz = n; }

    Lit last() const { return (*this)[size() - 1]; }
    Lit& operator[](int i) { return reinterpret_cast<Lit*>(words())[i]; }
    Lit operator[](int i) const { return reinterpret_cast<const Lit*>(words())[i]; }
    operator const Lit*(void) const { return reinterpret_cast<const Lit*>(words()); }

    // Meaningful only for a learnt clause, whose extra word holds float bits; memcpy avoids an
    // aliasing violation.
    float activity() const {
        float f;
        std::memcpy(&f, &words()[sz], sizeof(float));
        return f;
    }
    void setActivity(float f) { std::memcpy(&words()[sz], &f, sizeof(float)); }
    uint32_t abstraction() const { return words()[sz]; }

    // Number of arena words of a clause of n literals.
    static uint32_t wordsFor(int n, bool extra) { return 3u + static_cast<uint32_t>(n) + (extra ? 1u : 0u); }
};

class ClauseAllocator : public RegionAllocator<uint32_t> {
public:
    // Affects later allocations only; existing records keep their own ExtraBit.
    bool extraWordForOriginals = false;

    ClauseAllocator() = default;
    explicit ClauseAllocator(uint32_t start_cap) : RegionAllocator<uint32_t>(start_cap) {}

    void moveTo(ClauseAllocator& to) {
        to.extraWordForOriginals = extraWordForOriginals;
        RegionAllocator<uint32_t>::moveTo(to);
    }

    // Learnt clauses get the extra word regardless of the flag: three literals take 7 words,
    // against 6 for an original without it.
    template <class Lits>
    CRef alloc(const Lits& ps, bool learnt = false) {
        bool useExtra = learnt || extraWordForOriginals;
        CRef cid = RegionAllocator<uint32_t>::alloc(static_cast<int>(Clause::wordsFor(ps.size(), useExtra)));
        new (lea(cid)) Clause(ps, useExtra, learnt);
        return cid;
    }

    Clause& operator[](CRef r) { return reinterpret_cast<Clause&>(RegionAllocator<uint32_t>::operator[](r)); }
    const Clause& operator[](CRef r) const {
        return reinterpret_cast<const Clause&>(RegionAllocator<uint32_t>::operator[](r));
    }
    Clause* lea(CRef r) { return reinterpret_cast<Clause*>(RegionAllocator<uint32_t>::lea(r)); }
    const Clause* lea(CRef r) const { return reinterpret_cast<const Clause*>(RegionAllocator<uint32_t>::lea(r)); }
    CRef ael(const Clause* t) { return RegionAllocator<uint32_t>::ael(reinterpret_cast<const uint32_t*>(t)); }

    // Hands the region a word count taken from the current size and extra flag, so both must still
    // be valid.
    void free(CRef cid) {
        Clause& c = operator[](cid);
        RegionAllocator<uint32_t>::free(static_cast<int>(Clause::wordsFor(c.size(), c.has_extra())));
    }

    // Copies the clause at cr into `to` (once; later calls follow the
    // forwarding reference left in the old record) and rewrites cr.
    void reloc(CRef& cr, ClauseAllocator& to) {
        Clause& c = operator[](cr);
        if (c.reloced()) {
            cr = c.relocation();
            return;
        }
        cr = to.alloc(c, c.learnt());
        // Must follow the copy, because it destroys the old first literal.
        c.relocate(cr);
        Clause& n = to[cr];
        n.mark(c.mark());
        if (n.learnt()) {
            n.setActivity(c.activity());
            n.setLBD(c.lbd());
            n.setSizeWithoutSelectors(c.sizeWithoutSelectors());
            n.setCanBeDel(c.canBeDel());
        } else if (n.has_extra()) {
            // Derived from the literals, because the old record may have had no extra word to
            // copy.
            n.calcAbstraction();
        }
    }
};

// One watch list per literal; removal is lazy: smudge the literal, mark the
// clause deleted, and the next cleanAll drops its watchers in one pass.
template <class Idx, class Vec, class Deleted>
class OccLists {
    vec<Vec> occs;
    vec<char> dirty;
    // May hold stale or repeated entries, since lookup clears the flag without removing the index;
    // cleanAll therefore rechecks dirty.
    vec<Idx> dirties;
    Deleted deleted;

public:
    explicit OccLists(const Deleted& d) : deleted(d) {}

    // Must run before the index is used; it also creates the lists of all smaller indices.
    void init(const Idx& idx) {
        occs.growTo(toInt(idx) + 1);
        dirty.growTo(toInt(idx) + 1, 0);
    }
    // Returns the list uncleaned, possibly with watchers of deleted clauses; lookup cleans first.
    Vec& operator[](const Idx& idx) { return occs[toInt(idx)]; }
    const Vec& operator[](const Idx& idx) const { return occs[toInt(idx)]; }
    Vec& lookup(const Idx& idx) {
        if (dirty[toInt(idx)]) clean(idx);
        return occs[toInt(idx)];
    }

    void cleanAll() {
        for (int i = 0; i < dirties.size(); i++)
            if (dirty[toInt(dirties[i])]) clean(dirties[i]);
        dirties.clear();
    }
    // Compacts in place and keeps the order of the survivors; i - j is the number dropped.
    void clean(const Idx& idx) {
        Vec& v = occs[toInt(idx)];
        int i, j;
        for (i = j = 0; i < v.size(); i++)
            if (!deleted(v[i])) v[j++] = v[i];
        v.shrink(i - j);
        dirty[toInt(idx)] = 0;
    }
    // Call it for each list holding a deleted clause, otherwise neither lookup nor cleanAll will
    // filter that list.
    void smudge(const Idx& idx) {
        if (dirty[toInt(idx)] == 0) {
            dirty[toInt(idx)] = 1;
            dirties.push(idx);
        }
    }
    int size() const { return occs.size(); }
    void clear(bool free = true) {
        occs.clear(free);
        dirty.clear(free);
        dirties.clear(free);
    }
};

}  // namespace Sat

#endif
