// See distributed/RankReport.h.
#include "distributed/RankReport.h"

#include <mpi.h>
#include <sys/resource.h>

#include <cstdio>
#include <vector>

namespace Quodrel {

void reportRanks() {
    int me = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &me);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in kilobytes, hence the division to megabytes; the second entry adds
    // user and system seconds.
    double mine[2] = {static_cast<double>(ru.ru_maxrss) / 1024.0,
                      static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6 +
                          static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1e6};
    std::vector<double> all(2 * static_cast<size_t>(size));
    // The receive count is per rank, so rank r's pair lands at 2r and 2r + 1: rank 2 fills entries
    // 4 and 5. Every rank has to reach this call, so the others return only after it.
    MPI_Gather(mine, 2, MPI_DOUBLE, all.data(), 2, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    if (me != 0) return;
    printf("c o per-rank peak memory (MB):");
    for (int r = 0; r < size; r++) printf(" %.0f", all[2 * static_cast<size_t>(r)]);
    printf("\nc o per-rank CPU time (s):");
    for (int r = 0; r < size; r++) printf(" %.2f", all[2 * static_cast<size_t>(r) + 1]);
    printf("\n");
    fflush(stdout);
}

}  // namespace Quodrel
