// The counter's side of the progress lines (utils/Progress.h): paths so far
// is the sum of the closed branch counts on the decision stack (times
// 2^nFreeVars, as in the result), exactly what the count would report if it
// were interrupted now, so a lower bound on the final count.
#include <unistd.h>

#include "search/Counter.h"

namespace Quodrel {

void Counter::startProgress() {
    if (!config.progress || instance.allPairs) return;  // all-pairs has its own bar on standard output
    FILE* out = progressOut != nullptr ? progressOut : stderr;
    progress.reset(new Progress(out, isatty(fileno(out)) != 0, progressClock));
    progress->start();
}

void Counter::stopProgress() {
    if (!progress) return;
    progress->finish();
    progress.reset();
}

mpz_class Counter::countSoFar() const {
    mpz_class sum = 0;
    for (int i = 0; i < decisionStack.size(); i++) {
        const Decision& d = decisionStack[i];
        sum += d.branchCount[0];
        sum += d.branchCount[1];
    }
    if (instance.nFreeVars > 0) sum <<= static_cast<mp_bitcnt_t>(instance.nFreeVars);
    return sum;
}

uint64_t Counter::cacheEntries() const {
    uint64_t n = 0;
    for (const Cache::Map& m : cache.maps) n += m.size();
    return n;
}

}  // namespace Quodrel
