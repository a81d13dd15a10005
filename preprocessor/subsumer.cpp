// Subsumption: a clause whose literals are a subset of another clause's makes
// the larger one redundant, so the larger one is removed.
//
// Soundness for counting: removing a subsumed clause leaves the set of models
// unchanged (every model of the subset clause satisfies the superset), so
// every projected count is unchanged too. Learnt clauses are implied by the
// clauses; a learnt clause subsumed by a clause or by another learnt clause,
// or equal to a clause, adds nothing and goes.
//
// Method: literals are renamed to ranks by increasing number of occurrences,
// each clause becomes its sorted rank sequence (rarest literal first), and the
// sequences are sorted lexicographically. Duplicates and clauses that have
// another clause as a prefix sit right after it in that order and fall in one
// linear pass. The remaining subset relations are found by a trie-like walk
// over the sorted sequences (CSO1): at each depth the candidates sharing a
// prefix form one contiguous range, which is cut down by the next rank of the
// clause being tested. Rare literals first keeps those ranges small.
//
// Cost: sorting the sequences plus, per clause, a walk that is usually short;
// a jump table (firstWith) replaces searching at the top level, short ranges
// are scanned and long ones binary-searched.
//
// Trap: a candidate identical to the tested clause must not count (the
// prefix pass already keeps one copy of identical clauses; counting it in
// the subset pass would remove that copy as well).
#include "preprocessor/subsumer.h"

#include "preprocessor/Preprocessor.h"

namespace kit {

using Quodrel::ClauseList;

ClauseList Subsumer::Subsume(const ClauseList& input) {
    ClauseList out;
    for (long long i : Survivors(input)) out.push_back(i < 0 ? Quodrel::LitList() : input[i]);
    return out;
}

std::vector<long long> Subsumer::Survivors(const ClauseList& input) {
    stamp++;
    std::vector<vecP> sorted;
    sorted.reserve(input.size());
    if (input.empty()) return {};

    flat.clear();
    int nextId = 0;
    int maxCount = 0;
    for (size_t i = 0; i < input.size(); i++) {
        const Quodrel::LitList& c = input[i];
        if (c.empty()) return {-1};
        vecP h;
        h.begin = flat.size();
        for (Sat::Lit l : c) {
            size_t code = static_cast<size_t>(Sat::toInt(l));
            if (code >= litStamp.size()) {
                litStamp.resize(code + 1, 0);
                litId.resize(code + 1, 0);
            }
            if (litStamp[code] != stamp) {
                litStamp[code] = stamp;
                litId[code] = nextId++;
                if (static_cast<int>(idCount.size()) < nextId) idCount.resize(nextId);
                idCount[litId[code]] = 0;
            }
            int id = litId[code];
            flat.push_back(id);
            if (++idCount[id] > maxCount) maxCount = idCount[id];
        }
        h.end = flat.size();
        h.index = i;
        sorted.push_back(h);
    }

    // Rank ids by increasing count; equal counts keep first-appearance order.
    std::vector<int> bucketStart(maxCount + 2, 0);
    for (int id = 0; id < nextId; id++) bucketStart[idCount[id] + 1]++;
    for (int k = 1; k <= maxCount + 1; k++) bucketStart[k] += bucketStart[k - 1];
    std::vector<int> rank(nextId);
    for (int id = 0; id < nextId; id++) rank[id] = bucketStart[idCount[id]]++;
    for (int& x : flat) x = rank[x];
    for (const vecP& h : sorted) std::sort(flat.begin() + h.begin, flat.begin() + h.end);

    // Lexicographic order of the rank sequences, a proper prefix first;
    // identical sequences keep their input order so the result is stable.
    std::sort(sorted.begin(), sorted.end(), [this](const vecP& a, const vecP& b) {
        bool less = std::lexicographical_compare(flat.begin() + a.begin, flat.begin() + a.end,
                                                 flat.begin() + b.begin, flat.begin() + b.end);
        if (less) return true;
        bool greater = std::lexicographical_compare(flat.begin() + b.begin, flat.begin() + b.end,
                                                    flat.begin() + a.begin, flat.begin() + a.end);
        if (greater) return false;
        return a.index < b.index;
    });

    const unsigned n = static_cast<unsigned>(sorted.size());
    // One pass over the sorted handles; filling each position's prefix of
    // entries instead was quadratic (8.9 s instead of 1.8 s for Simplify on a
    // 10x10 grid encoding).
    std::vector<int> firstWith(nextId + 1);
    for (int r = 0, p = 0; r <= nextId; r++) {
        while (p < static_cast<int>(n) && rankAt(sorted[p], 0) < r) p++;
        firstWith[r] = p;
    }

    std::vector<char> flagged(n, 0);
    // Prefix pass: duplicates and clauses extending an earlier clause.
    unsigned ref = 0;
    for (unsigned p = 1; p < n; p++) {
        const vecP& r = sorted[ref];
        const vecP& c = sorted[p];
        if (length(c) >= length(r) && std::equal(flat.begin() + r.begin, flat.begin() + r.end, flat.begin() + c.begin))
            flagged[p] = 1;
        else
            ref = p;
    }
    // Subset pass: a proper subset can only sit later in the order.
    for (unsigned k = 0; k + 1 < n; k++)
        if (!flagged[k] && CSO1(sorted, k + 1, n - 1, sorted[k], 0, 0, firstWith)) flagged[k] = 1;

    std::vector<long long> out;
    for (unsigned p = 0; p < n; p++)
        if (!flagged[p]) out.push_back(static_cast<long long>(sorted[p].index));
    return out;
}

bool Subsumer::CSO1(const std::vector<vecP>& sorted, unsigned lo, unsigned last, vecP clause, unsigned pos,
                    unsigned depth, const std::vector<int>& firstWith) {
    const unsigned len = length(clause);
    if (lo > last) return false;
    while (pos < len) {
        int x = rankAt(sorted[lo], depth);
        int c = rankAt(clause, pos);
        while (c < x) {
            if (++pos == len) return false;
            c = rankAt(clause, pos);
        }
        if (c == x) {
            // hi: the last candidate whose rank at `depth` is x.
            unsigned hi;
            if (depth == 0) {
                hi = static_cast<unsigned>(firstWith[x + 1]) - 1;
                if (hi > last) hi = last;
            } else if (last - lo < linearLimit) {
                hi = lo;
                while (hi < last && rankAt(sorted[hi + 1], depth) == x) hi++;
            } else {
                unsigned a = lo, b = last;  // rank at depth of a is x; find the last such
                while (a < b) {
                    unsigned mid = a + (b - a + 1) / 2;
                    if (rankAt(sorted[mid], depth) == x)
                        a = mid;
                    else
                        b = mid - 1;
                }
                hi = a;
            }
            // Candidates that end here are subsets; a shorter one is proper.
            unsigned sub = lo;
            while (sub <= hi && length(sorted[sub]) == depth + 1) sub++;
            if (sub > lo && depth + 1 < len) return true;
            if (sub <= hi && pos + 1 < len && CSO1(sorted, sub, hi, clause, pos + 1, depth + 1, firstWith))
                return true;
            lo = hi + 1;
        } else {
            // c > x: skip the candidates whose rank at `depth` is below c.
            if (depth == 0) {
                unsigned f = static_cast<unsigned>(firstWith[c]);
                if (f > lo) lo = f;
            } else if (last - lo < linearLimit) {
                while (lo <= last && rankAt(sorted[lo], depth) < c) lo++;
            } else {
                unsigned a = lo, b = last + 1;
                while (a < b) {
                    unsigned mid = a + (b - a) / 2;
                    if (rankAt(sorted[mid], depth) < c)
                        a = mid + 1;
                    else
                        b = mid;
                }
                lo = a;
            }
        }
        if (lo > last) return false;
    }
    return false;
}

}  // namespace kit

namespace Vantrel {

namespace {

// Replaces `list` by the survivors of a fresh Subsumer, moving the clauses.
void keepSurvivors(Quodrel::ClauseList& list) {
    kit::Subsumer s;
    std::vector<long long> keep = s.Survivors(list);
    // Input order, so that a sorted list stays sorted.
    std::sort(keep.begin(), keep.end());
    Quodrel::ClauseList out;
    out.reserve(keep.size());
    for (long long i : keep) out.push_back(i < 0 ? Quodrel::LitList() : std::move(list[i]));
    list.swap(out);
}

}  // namespace

void Preprocessor::Subsume() {
    Quodrel::ClauseList& clauses = ins->clauses;
    Quodrel::ClauseList& learnts = ins->learnts;
    keepSurvivors(clauses);
    kit::SortAndDedup(clauses);
    if (learnts.empty()) return;

    // Only a clause over variables that learnt clauses use can subsume or
    // equal a learnt clause; the other copies would be added and removed
    // again without effect on the learnt clauses.
    std::vector<char> learntVar(static_cast<size_t>(std::max(ins->nVars, 0)), 0);
    for (const Quodrel::LitList& l : learnts)
        for (Sat::Lit p : l)
            if (Sat::var(p) < static_cast<int>(learntVar.size())) learntVar[Sat::var(p)] = 1;
    for (const Quodrel::LitList& c : clauses) {
        bool inside = true;
        for (Sat::Lit p : c)
            if (Sat::var(p) >= static_cast<int>(learntVar.size()) || !learntVar[Sat::var(p)]) {
                inside = false;
                break;
            }
        if (inside) learnts.push_back(c);
    }
    keepSurvivors(learnts);
    kit::SortAndDedup(learnts);
    // Stable removal keeps the learnt list sorted.
    learnts.erase(std::remove_if(learnts.begin(), learnts.end(),
                                 [&clauses](const Quodrel::LitList& l) {
                                     return std::binary_search(clauses.begin(), clauses.end(), l);
                                 }),
                  learnts.end());
}

}  // namespace Vantrel
