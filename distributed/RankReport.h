// RankReport: the log lines of a distributed run that only its ranks
// together know, printed by rank 0 after the result: each rank's peak
// resident memory and its CPU time (user and system, waits included: MPI
// polls while it waits).
//
//   c o per-rank peak memory (MB): 12 11 13
//   c o per-rank CPU time (s): 1.52 1.49 1.50
//
// Collective: every rank calls it once per run.
#ifndef Quodrel_RankReport_h
#define Quodrel_RankReport_h

namespace Quodrel {

void reportRanks();

}  // namespace Quodrel

#endif
