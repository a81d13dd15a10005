// quodrel-mpi: the quodrel program with its frontier counts spread over the
// ranks of an MPI job.
//
//   mpirun -np P quodrel-mpi [quodrel's options] [-mpi-chunk=N] CNF MAP
//
// Every rank reads the files, recognizes the formula and chooses the
// engines alike (all of it is deterministic); the frontier engine's levels
// are then shared by the ranks (frontier/DistributedSweep.h), and every
// other engine runs on every rank unchanged. Rank 0 prints what quodrel
// prints, with the statistics of all ranks, plus the per-rank lines of
// distributed/RankReport.h; the other ranks print nothing (their standard
// output and error go to /dev/null).
//
// -mpi-chunk=N: the states each rank expands between two exchanges
// (default 65536): the send and receive buffers hold about twice as many
// successors.
//
// For tests only: -mpi-batch=FILE counts, in one job, every line
// "CNF MAP OUT" of FILE with the same options (options are global: a run
// leaves them set for the next), rank 0 writing each run's output to OUT; -mpi-fault=keep|drop plants a wrong routing
// (FrontierExchange::Fault).
//
// Signals: on SIGINT or SIGTERM mpirun (Open MPI 4.1) sends SIGTERM to
// every rank and SIGKILL a second later (odls_base_sigkill_timeout); the
// ranks' handlers set the interrupt flag, the ranks agree to stop at the
// end of the round and rank 0 prints the lower bound. A rank that dies
// makes mpirun end the job with a message and a non-zero status; a run that
// fails on a rank (out of memory, an input error) ends the job with
// MPI_Abort and the run's status.
#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "distributed/MpiExchange.h"
#include "distributed/RankReport.h"

using namespace Quodrel;

namespace {

// The driver with these arguments (it may reorder them: a fresh copy each time).
int runWith(const std::vector<std::string>& args, const DriverHooks& hooks) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return runQuodrel(static_cast<int>(copy.size()), argv.data(), hooks);
}

// Standard output and error of rank 0 into `path` while one run lasts.
class RedirectedOutput {
public:
    RedirectedOutput(const std::string& path, bool active) : active(active) {
        if (!active) return;
        fflush(stdout);
        fflush(stderr);
        savedOut = dup(1);
        savedErr = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    ~RedirectedOutput() {
        if (!active) return;
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
    }

private:
    bool active;
    int savedOut = -1, savedErr = -1;
};

bool startsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The driver ends the process itself where every rank ends alike ("--help",
// an option or a file it refuses): MPI ends cleanly then.
void finalizeAtExit() {
    int done = 0;
    MPI_Finalized(&done);
    if (!done) MPI_Finalize();
}

}  // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    std::atexit(finalizeAtExit);
    MpiExchange exchange;
    const int me = exchange.rank();
    if (me != 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
            close(null);
        }
    }
    std::vector<std::string> args;
    std::string batch;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        if (i > 0 && strcmp(a, "--version") == 0) {
            printf("quodrel-mpi %s\n", QUODREL_VERSION);
            fflush(stdout);
            MPI_Finalize();
            return 0;
        }
        if (i > 0 && startsWith(a, "-mpi-chunk=")) {
            const long n = atol(a + strlen("-mpi-chunk="));
            if (n < 1) {
                fprintf(stderr, "quodrel: -mpi-chunk: a positive number of states\n");
                MPI_Finalize();
                return 1;
            }
            exchange.chunkStates = static_cast<size_t>(n);
        } else if (i > 0 && startsWith(a, "-mpi-fault=")) {
            const std::string f = a + strlen("-mpi-fault=");
            exchange.plantedFault = f == "keep"   ? FrontierExchange::Fault::KeepForeign
                                    : f == "drop" ? FrontierExchange::Fault::DropForeign
                                                  : FrontierExchange::Fault::None;
        } else if (i > 0 && startsWith(a, "-mpi-batch=")) {
            batch = a + strlen("-mpi-batch=");
        } else {
            args.push_back(a);
        }
    }
    installFrontierExchange(&exchange);
    DriverHooks hooks;
    hooks.afterCount = [] { reportRanks(); };
    int status = 0;
    if (batch.empty()) {
        status = runWith(args, hooks);
    } else {
        std::ifstream list(batch);
        std::string line;
        while (std::getline(list, line)) {
            std::istringstream fields(line);
            std::string cnf, map, out;
            if (!(fields >> cnf >> map >> out)) continue;
            std::vector<std::string> one = args;
            one.push_back(cnf);
            one.push_back(map);
            RedirectedOutput redirect(out, me == 0);
            status |= runWith(one, hooks);
        }
    }
    fflush(stdout);
    fflush(stderr);
    installFrontierExchange(nullptr);
    // A failed run may have failed on this rank alone (out of memory) while
    // the others wait for it in an exchange: the job ends here, with its
    // status, rather than wait for ranks that never come.
    if (status != 0) MPI_Abort(MPI_COMM_WORLD, status);
    MPI_Finalize();
    return status;
}
