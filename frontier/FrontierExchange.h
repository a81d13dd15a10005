// FrontierExchange: what a frontier count spread over several processes
// (ranks) needs from the transport between them, with no transport in it.
//
// Contract.
// - Every call is collective: every rank makes the same calls in the same
//   order, or the ranks wait for one another for ever. The frontier's
//   distributed sweep (frontier/DistributedSweep.h) keeps to that by
//   deciding everything that changes its course (rounds, stops) from the
//   results of these calls, which are the same on every rank.
// - allToAll: out[r] goes to rank r (out has ranks() entries, the rank's
//   own included); `in` becomes what every rank sent to this one,
//   concatenated by sending rank.
// - maxOverRanks / sumOverRanks: element by element over the ranks, in
//   place; every rank gets the same result.
// - gatherAll: every rank's words, by rank, on every rank.
// - A rank that fails (killed, out of memory) ends the whole job; the
//   transport guarantees it, so no call here reports it.
//
// One exchange is installed per process (installFrontierExchange) before
// counting starts; FrontierCounter then counts with the distributed sweep.
// Without one, it counts in this process alone.
#ifndef Quodrel_FrontierExchange_h
#define Quodrel_FrontierExchange_h

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quodrel {

class FrontierExchange {
public:
    virtual ~FrontierExchange() = default;

    virtual int rank() const = 0;
    virtual int ranks() const = 0;

    virtual void allToAll(const std::vector<std::vector<uint64_t>>& out, std::vector<uint64_t>& in) = 0;
    virtual void maxOverRanks(uint64_t* values, int n) = 0;
    virtual void sumOverRanks(uint64_t* values, int n) = 0;
    virtual void gatherAll(const std::vector<uint64_t>& mine, std::vector<std::vector<uint64_t>>& all) = 0;

    // States a rank expands between two exchanges of successors: its send
    // buffers hold about twice as many successors. Grid 13 on 4 ranks, per
    // rank: 16384, 7.8 s and 50 MB; 65536, 7.0 s and 57 MB; 262144, 6.95 s
    // and 82 MB.
    size_t chunkStates = 65536;

    // For tests only: a deliberately wrong routing, to show that the
    // differential tests catch it. KeepForeign: a successor owned by
    // another rank is sent there and also kept here (counted twice);
    // DropForeign: every fourth successor owned by another rank is lost.
    enum class Fault { None, KeepForeign, DropForeign };
    Fault plantedFault = Fault::None;
};

// The process's exchange, null when it counts alone.
inline FrontierExchange*& installedFrontierExchangeSlot() {
    static FrontierExchange* installed = nullptr;
    return installed;
}
inline FrontierExchange* installedFrontierExchange() { return installedFrontierExchangeSlot(); }
inline void installFrontierExchange(FrontierExchange* ex) { installedFrontierExchangeSlot() = ex; }

}  // namespace Quodrel

#endif
