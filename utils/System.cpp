// Resource measurement from getrusage and the /proc files of the process.
#include "utils/System.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "utils/Report.h"

namespace Sat {

double cpuTime() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1000000.0;
}

double realTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

// Total program size in pages, the first field of /proc/PID/statm.
static int memReadStat() {
    char name[256];
    pid_t pid = getpid();
    snprintf(name, sizeof(name), "/proc/%d/statm", static_cast<int>(pid));
    FILE* in = fopen(name, "rb");
    // Without a readable /proc file the size counts as 0; a file that opens but yields no number
    // ends the program.
    if (in == nullptr) return 0;
    int value;
    if (fscanf(in, "%d", &value) != 1) {
        Quodrel::report(name, 0, "cannot read the memory statistics");
        exit(1);
    }
    fclose(in);
    return value;
}

// VmPeak of /proc/PID/status in kilobytes, 0 when absent.
static int memReadPeak() {
    char name[256];
    pid_t pid = getpid();
    snprintf(name, sizeof(name), "/proc/%d/status", static_cast<int>(pid));
    FILE* in = fopen(name, "rb");
    if (in == nullptr) return 0;
    int peak_kb = 0;
    // A line that does not match is dropped up to its line break, so each try begins at a line
    // start; without a match peak_kb stays 0.
    while (!feof(in) && fscanf(in, "VmPeak: %d kB", &peak_kb) != 1) {
        int c;
        while ((c = fgetc(in)) != EOF && c != '\n') {
        }
    }
    fclose(in);
    return peak_kb;
}

double memUsed() {
    // Multiplied as double, so large sizes do not overflow int: 2560 pages of 4096 bytes give 10.
    return static_cast<double>(memReadStat()) * static_cast<double>(getpagesize()) / (1024 * 1024);
}

double peakFromKb(int kb, double current) {
    // Rounds down: 2047 kB gives 1, while 1023 kB gives 0 and so selects `current`.
    int mb = kb / 1024;
    return mb == 0 ? current : static_cast<double>(mb);
}

// Both readings are taken on each call, even when the peak alone decides.
double memUsedPeak() { return peakFromKb(memReadPeak(), memUsed()); }

}  // namespace Sat
