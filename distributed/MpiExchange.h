// MpiExchange: the frontier's exchange between ranks (frontier/FrontierExchange.h)
// over MPI's world communicator.
//
// allToAll copies the buffers by destination into one block and sends it
// with MPI_Alltoallv after an MPI_Alltoall of the sizes; the reductions are
// MPI_Allreduce in place; gatherAll is MPI_Allgatherv after an
// MPI_Allgather of the sizes. MPI counts are ints: a round whose buffers
// would pass 2^31 - 1 words ends the job with a message (the frontier's
// rounds hold a bounded chunk of states, far below that).
#ifndef Quodrel_MpiExchange_h
#define Quodrel_MpiExchange_h

#include <cstdint>
#include <vector>

#include "frontier/FrontierExchange.h"

namespace Quodrel {

class MpiExchange : public FrontierExchange {
public:
    // After MPI_Init.
    MpiExchange();

    int rank() const override { return me; }
    int ranks() const override { return size; }

    void allToAll(const std::vector<std::vector<uint64_t>>& out, std::vector<uint64_t>& in) override;
    void maxOverRanks(uint64_t* values, int n) override;
    void sumOverRanks(uint64_t* values, int n) override;
    void gatherAll(const std::vector<uint64_t>& mine, std::vector<std::vector<uint64_t>>& all) override;

private:
    int me = 0, size = 1;
    std::vector<uint64_t> sendBlock;
    std::vector<int> sendCounts, sendDispls, recvCounts, recvDispls;
};

}  // namespace Quodrel

#endif
