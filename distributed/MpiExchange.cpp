// See distributed/MpiExchange.h.
#include "distributed/MpiExchange.h"

#include <mpi.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace Quodrel {

namespace {

// A block too large for MPI's int counts: the job cannot go on.
int checkedCount(size_t words) {
    if (words <= static_cast<size_t>(INT_MAX)) return static_cast<int>(words);
    fprintf(stderr, "quodrel: an exchange between ranks would pass %d words\n", INT_MAX);
    fflush(stderr);
    // Aborting ends every rank, since the others may already wait in a collective call that this
    // rank will never join. The return only satisfies the compiler.
    MPI_Abort(MPI_COMM_WORLD, 1);
    return 0;
}

}  // namespace

// Needs MPI initialized. The count and offset arrays get one entry per rank here and are refilled
// by each exchange.
MpiExchange::MpiExchange() {
    MPI_Comm_rank(MPI_COMM_WORLD, &me);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    const size_t n = static_cast<size_t>(size);
    sendCounts.resize(n);
    sendDispls.resize(n);
    recvCounts.resize(n);
    recvDispls.resize(n);
}

// Collective: out holds one buffer per rank, out[r] going to rank r. On return in holds only the
// received words, in order of sending rank.
void MpiExchange::allToAll(const std::vector<std::vector<uint64_t>>& out, std::vector<uint64_t>& in) {
    size_t total = 0;
    for (size_t r = 0; r < out.size(); r++) {
        sendCounts[r] = checkedCount(out[r].size());
        // The offset is taken before this buffer is added: sizes 3, 0, 2 give offsets 0, 3, 3 and
        // a total of 5.
        sendDispls[r] = checkedCount(total);
        total += out[r].size();
    }
    // The loop checks only where each buffer starts, so the last one could still carry the total
    // past the limit.
    checkedCount(total);
    sendBlock.resize(total);
    for (size_t r = 0; r < out.size(); r++)
        if (!out[r].empty())
            std::memcpy(sendBlock.data() + sendDispls[r], out[r].data(), out[r].size() * sizeof(uint64_t));
    // Each rank must learn how much the others send it before it can size in and lay out its
    // offsets.
    MPI_Alltoall(sendCounts.data(), 1, MPI_INT, recvCounts.data(), 1, MPI_INT, MPI_COMM_WORLD);
    size_t got = 0;
    for (size_t r = 0; r < recvCounts.size(); r++) {
        recvDispls[r] = checkedCount(got);
        got += static_cast<size_t>(recvCounts[r]);
    }
    checkedCount(got);
    in.resize(got);
    MPI_Alltoallv(sendBlock.data(), sendCounts.data(), sendDispls.data(), MPI_UINT64_T, in.data(), recvCounts.data(),
                  recvDispls.data(), MPI_UINT64_T, MPI_COMM_WORLD);
}

void MpiExchange::maxOverRanks(uint64_t* values, int n) {
    MPI_Allreduce(MPI_IN_PLACE, values, n, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD);
}

void MpiExchange::sumOverRanks(uint64_t* values, int n) {
    MPI_Allreduce(MPI_IN_PLACE, values, n, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
}

// Every rank ends with the same lists, all[r] being what rank r passed as mine. It overwrites the
// receive counts and offsets that allToAll also uses, which keeps nothing between calls.
void MpiExchange::gatherAll(const std::vector<uint64_t>& mine, std::vector<std::vector<uint64_t>>& all) {
    int count = checkedCount(mine.size());
    MPI_Allgather(&count, 1, MPI_INT, recvCounts.data(), 1, MPI_INT, MPI_COMM_WORLD);
    size_t got = 0;
    for (size_t r = 0; r < recvCounts.size(); r++) {
        recvDispls[r] = checkedCount(got);
        got += static_cast<size_t>(recvCounts[r]);
    }
    std::vector<uint64_t> block(got);
    MPI_Allgatherv(mine.data(), count, MPI_UINT64_T, block.data(), recvCounts.data(), recvDispls.data(), MPI_UINT64_T,
                   MPI_COMM_WORLD);
    all.assign(recvCounts.size(), std::vector<uint64_t>());
    for (size_t r = 0; r < recvCounts.size(); r++)
        all[r].assign(block.begin() + recvDispls[r], block.begin() + recvDispls[r] + recvCounts[r]);
}

}  // namespace Quodrel
