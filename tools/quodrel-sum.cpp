// quodrel-sum: adds up the counts of the parts of a split count.
//
// Reads the cubes file that quodrel-split wrote and the outputs of the
// quodrel runs of its cubes, and prints the exact total (GMP). Outputs are
// files or folders (searched recursively, as GNU parallel's --results folders
// or a Slurm output folder); a file may also hold several runs one after the
// other (the grouped standard output of GNU parallel). Each run is matched to
// its cube by the line "c o Cube: ..." that quodrel prints for a cube run, so
// file names do not matter.
//
// The total is "complete" only when every cube has a run that printed
// "c complete path count N" and the statistics after it (a result line cut
// short by a killed job or a full disk does not count). A run that was
// interrupted prints
// "c incomplete path count N" and a killed one no result line at all; such a
// cube is named on standard error with its line number, the total is printed
// as incomplete (a lower bound: the complete parts plus what the interrupted
// ones counted) and the exit status is 2. Input that does not fit (a bad
// cubes file, an output of a cube that is not in it, two complete runs of a
// cube that disagree) ends with status 1.
//
// Every run names the instance it counted ("c o instance CNFHASH MAPHASH",
// the fingerprints of the CNF and the map as read, before the cube). Parts
// of different instances may have the same cubes (a split of an instance and
// of the same graph with a side constraint), and their counts must not be
// added: runs whose instance lines differ end the sum with status 1, naming
// both outputs and both fingerprints. A run without the line (the output of
// an older quodrel) cannot be checked; it is counted, with one warning per
// output file, so that old outputs still add up.
#include <gmpxx.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "io/cube.h"
#include "tools/StandardOutput.h"
#include "utils/Report.h"

namespace fs = std::filesystem;
using namespace Quodrel;

namespace {

const char* kUsage =
    "USAGE: %s <cubes-file> <output-file-or-folder>...\n"
    "\n"
    "Sums the counts of the quodrel runs of the cubes of <cubes-file> (one cube per line,\n"
    "as quodrel-split writes them). Outputs are files or folders searched recursively; a\n"
    "file may hold several runs. Prints 'c complete path count N' and exits 0 when every\n"
    "cube has a complete count; otherwise names the cubes without one on standard error,\n"
    "prints 'c o redo: <line numbers>' and 'c incomplete path count N' (a lower bound),\n"
    "and exits 2. Exits 1 on unusable input, and on runs of different instances (their\n"
    "'c o instance' lines differ).\n";

enum class Status { Missing, Incomplete, Complete };

struct Part {
    std::string text;  // the cube as written in the cubes file
    Status status = Status::Missing;
    mpz_class count;      // complete, or counted so far when incomplete
    std::string source;   // "FILE:LINE" of the result taken
};

struct Fail {
    std::string message;
};

std::vector<int> key(std::vector<int> lits) {
    std::sort(lits.begin(), lits.end());
    return lits;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "CNFHASH MAPHASH": two words of 16 hexadecimal digits.
bool isFingerprint(const std::string& s) {
    if (s.size() != 33 || s[16] != ' ') return false;
    for (size_t i = 0; i < s.size(); i++)
        if (i != 16 && !isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

class Summer {
public:
    std::vector<Part> parts;
    std::map<std::vector<int>, size_t> index;  // sorted literals -> part

    void readCubes(const std::string& file) {
        std::vector<std::string> lines;
        std::string bad = readCubesFile(file, lines);
        if (!bad.empty()) throw Fail{file + (lines.empty() ? ": " : ":") + bad};
        long n = 0;
        for (const std::string& line : lines) {
            n++;
            std::vector<int> lits;
            std::string problem = parseCube(line, lits);
            if (!problem.empty()) throw Fail{file + ":" + std::to_string(n) + ": " + problem};
            auto k = key(lits);
            if (index.count(k))
                throw Fail{file + ":" + std::to_string(n) + ": the same cube as line " +
                           std::to_string(index[k] + 1) + "; the cubes do not partition the paths"};
            index[k] = parts.size();
            parts.push_back(Part{line, Status::Missing, 0, ""});
        }
        if (parts.empty()) throw Fail{file + ": no cubes"};
        cubesFile = file;
    }

    // Reads the runs in one output file. Returns the number of runs found.
    int readOutput(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) throw Fail{file + ": cannot open"};
        std::string line;
        long n = 0;
        long runLine = 0;
        size_t run = SIZE_MAX;  // part of the current run
        int runs = 0;
        const std::string cubePrefix = kCubeLinePrefix;
        const std::string complete = "c complete path count ", incomplete = "c incomplete path count ";
        const std::string cpuTime = "c o CPU time";
        const std::string instancePrefix = "c o instance ", banner = "c o Quodrel-";
        std::string runInstance;  // the fingerprint the current run printed, not yet taken by a cube line
        long runInstanceLine = 0;
        bool unchecked = false;  // a run of this file without an instance line was named already
        struct Pending {
            size_t part = SIZE_MAX;
            Status status = Status::Missing;
            mpz_class count;
            long runLine = 0;
        } pending;
        while (std::getline(in, line)) {
            n++;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (startsWith(line, banner)) {
                runInstance.clear();  // a new run
            } else if (startsWith(line, instancePrefix)) {
                runInstance = line.substr(instancePrefix.size());
                runInstanceLine = n;
                if (!isFingerprint(runInstance))
                    throw Fail{file + ":" + std::to_string(n) + ": '" + runInstance +
                               "' is not an instance fingerprint (CNFHASH MAPHASH)"};
            } else if (startsWith(line, cubePrefix)) {
                std::vector<int> lits;
                std::string where = file + ":" + std::to_string(n) + ": ";
                if (!runInstance.empty()) {
                    checkInstance(runInstance, file + ":" + std::to_string(runInstanceLine));
                } else if (!unchecked) {
                    unchecked = true;
                    report(file, n,
                           "a run without a 'c o instance' line (an older quodrel's output): "
                           "not checked to be of the instance of the other parts");
                }
                runInstance.clear();
                std::string problem = parseCube(line.substr(cubePrefix.size()), lits);
                if (!problem.empty()) throw Fail{where + problem};
                auto it = index.find(key(lits));
                if (it == index.end())
                    throw Fail{where + "cube " + cubeText(lits, ',') + " is not in " + cubesFile +
                               " (outputs of another split?)"};
                run = it->second;
                runLine = n;
                runs++;
            } else if (run != SIZE_MAX && (startsWith(line, complete) || startsWith(line, incomplete))) {
                bool done = startsWith(line, complete);
                std::string digits = line.substr(done ? complete.size() : incomplete.size());
                mpz_class c;
                if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
                    c.set_str(digits, 10) != 0)
                    throw Fail{file + ":" + std::to_string(n) + ": '" + digits + "' is not a count"};
                // The run counts once the statistics after its result line
                // have been written: a line cut short (a killed job, a full
                // disk) may look like a smaller count.
                pending = Pending{run, done ? Status::Complete : Status::Incomplete, c, runLine};
                run = SIZE_MAX;  // one result per run
            } else if (pending.part != SIZE_MAX && startsWith(line, cpuTime)) {
                record(pending.part, pending.status, pending.count, file + ":" + std::to_string(pending.runLine));
                pending = Pending();
            }
        }
        return runs;
    }

    // Every run must have counted the instance of the first run that named
    // one; `where` is "FILE:LINE" of the run's instance line.
    void checkInstance(const std::string& fingerprint, const std::string& where) {
        if (instance.empty()) {
            instance = fingerprint;
            instanceSource = where;
            return;
        }
        if (fingerprint != instance)
            throw Fail{where + ": instance " + fingerprint + ", but " + instanceSource + " counted instance " +
                       instance + ": the parts of different instances do not add up"};
    }

    void record(size_t p, Status s, const mpz_class& c, const std::string& where) {
        Part& part = parts[p];
        if (s == Status::Complete && part.status == Status::Complete) {
            if (part.count != c)
                throw Fail{where + ": cube " + part.text + " counted " + c.get_str() + ", but " + part.source +
                           " counted " + part.count.get_str()};
            return;
        }
        if (s > part.status || (s == Status::Incomplete && part.status == Status::Incomplete && c > part.count)) {
            part.status = s;
            part.count = c;
            part.source = where;
        }
    }

private:
    std::string cubesFile;
    std::string instance, instanceSource;  // of the first run that named its instance
};

}  // namespace

int main(int argc, char** argv) {
    setProgramName("quodrel-sum");
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel-sum %s\n", QUODREL_VERSION);
            return finishStandardOutput(0);
        }
        if (strcmp(argv[i], "--help") == 0) {
            printf(kUsage, argv[0]);
            return finishStandardOutput(0);
        }
    }
    // The program takes no options: a word that looks like one is a mistake,
    // not a file name (./-name names such a file).
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            report("", 0, std::string("unknown option \"") + argv[i] + "\"; use --help");
            return 1;
        }
    if (argc < 3) {
        fprintf(stderr, kUsage, argv[0]);
        return 1;
    }
    Summer sum;
    try {
        sum.readCubes(argv[1]);
        for (int i = 2; i < argc; i++) {
            std::error_code ec;
            if (fs::is_directory(argv[i], ec)) {
                std::vector<std::string> files;
                for (auto it = fs::recursive_directory_iterator(argv[i], ec); !ec && it != fs::end(it);
                     it.increment(ec))
                    if (it->is_regular_file(ec)) files.push_back(it->path().string());
                if (ec) throw Fail{std::string(argv[i]) + ": cannot read the folder: " + ec.message()};
                std::sort(files.begin(), files.end());
                for (const std::string& f : files) sum.readOutput(f);
            } else if (sum.readOutput(argv[i]) == 0) {
                report(argv[i], 0, "no cube run in this file");
            }
        }
    } catch (const Fail& f) {
        report("", 0, f.message);
        return 1;
    }

    mpz_class total = 0;
    size_t complete = 0, incomplete = 0, missing = 0;
    std::string redo;
    for (size_t i = 0; i < sum.parts.size(); i++) {
        const Part& p = sum.parts[i];
        total += p.count;
        std::string cube = p.text.empty() ? "(the empty cube)" : p.text;
        if (p.status == Status::Complete) {
            complete++;
            continue;
        }
        if (p.status == Status::Incomplete) {
            incomplete++;
            fprintf(stderr, "quodrel-sum: %s:%zu: cube %s: interrupted run (%s counted %s so far)\n", argv[1], i + 1,
                    cube.c_str(), p.source.c_str(), p.count.get_str().c_str());
        } else {
            missing++;
            fprintf(stderr, "quodrel-sum: %s:%zu: cube %s: no result (not run, failed or killed)\n", argv[1], i + 1,
                    cube.c_str());
        }
        redo += (redo.empty() ? "" : ",") + std::to_string(i + 1);
    }
    printf("c o parts %zu: %zu complete, %zu incomplete, %zu without result\n", sum.parts.size(), complete,
           incomplete, missing);
    if (!redo.empty()) printf("c o redo: %s\n", redo.c_str());
    gmp_printf("c %s path count %Zd\n", redo.empty() ? "complete" : "incomplete", total.get_mpz_t());
    return finishStandardOutput(redo.empty() ? 0 : 2);
}
