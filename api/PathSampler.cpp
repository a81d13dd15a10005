// See api/PathSampler.h.
#include "api/PathSampler.h"

#include <stdexcept>

#include "api/EncodedCount.h"
#include "api/QueryEncoding.h"

namespace Quodrel {

PathSampler::PathSampler(const PathQuery& q, const CountSettings& s) : query(q), settings(s) {
    checkQuery(q, true);
    // Sampling needs totals alone, so the extra work for lengths is switched off.
    settings.byLength = false;
    arcs = directedArcs(q.graph);
    out.assign(static_cast<size_t>(q.graph.nVertices), {});
    // Loops are left out, as they can't extend a simple path; the other arcs keep their numbers.
    for (size_t a = 0; a < arcs.size(); a++)
        if (arcs[a].first != arcs[a].second) out[static_cast<size_t>(arcs[a].first)].push_back(static_cast<int>(a));
    if (q.source == q.target || q.maxLength == 0) {
        // Storing the answer for the empty prefix lets total() and sample() finish without
        // `instance`, which stays null here.
        counts[{}] = 0;  // no path (api/PathQuery.h)
        return;
    }
    Encode::EncodeSettings set;
    set.source = q.source;
    set.target = q.target;
    set.maxLen = q.maxLength > 0 ? q.maxLength : 0;
    instance.reset(new EncodedCount(encoderGraph(q.graph), set, encoderConstraints(q.constraints),
                                    q.graph.undirected, false));
}

PathSampler::~PathSampler() = default;

// The returned reference stays valid while later prefixes are added, because std::map does not
// move its elements.
const mpz_class& PathSampler::completions(const std::vector<int>& prefix) {
    auto it = counts.find(prefix);
    if (it != counts.end()) return it->second;
    CountOutcome r = instance->count(settings, prefix);
    // A partial count is thrown, not stored, so a later call counts this prefix afresh.
    if (!r.complete) throw CountInterrupted{r.count};
    return counts.emplace(prefix, r.count).first->second;
}

const mpz_class& PathSampler::total() { return completions({}); }

bool PathSampler::sample(gmp_randclass& random, std::vector<int>& vertices) {
    if (total() == 0) return false;
    std::vector<int> prefix;
    std::vector<char> onPath(static_cast<size_t>(query.graph.nVertices), 0);
    int u = query.source;
    vertices.assign(1, u);
    onPath[u] = 1;
    while (u != query.target) {
        // r lies in 0..N-1 for N completions. N is positive here: total() was not 0, and an arc is
        // taken only when r < c, hence c > 0.
        mpz_class r = random.get_z_range(completions(prefix));
        int taken = -1;
        for (int a : out[static_cast<size_t>(u)]) {
            if (onPath[arcs[a].second]) continue;
            prefix.push_back(a);
            const mpz_class& c = completions(prefix);
            // Walks through consecutive intervals of sizes c. With counts 2, 0, 3 and r = 3, the
            // first arc leaves r = 1, the second can't be taken, and the third is, since 1 < 3. A
            // taken arc stays in the prefix.
            if (r < c) {
                taken = a;
                break;
            }
            r -= c;
            prefix.pop_back();
        }
        // The counts of the arcs out of u add up to the prefix's count.
        if (taken < 0) throw std::logic_error("path sampler: the counts of a prefix's extensions do not add up");
        u = arcs[taken].second;
        vertices.push_back(u);
        onPath[u] = 1;
    }
    return true;
}

}  // namespace Quodrel
