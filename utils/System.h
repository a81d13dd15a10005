// CPU time and memory figures for the log and statistics lines. Every
// elapsed time the program prints is user CPU time from cpuTime().
#ifndef Sat_System_h
#define Sat_System_h

namespace Sat {

double cpuTime();      // user CPU seconds of the process
double memUsed();      // current size in megabytes, 0 when unknown
double memUsedPeak();  // peak size in whole megabytes, else memUsed()
double realTime();     // wall-clock seconds since the epoch

// Computes the peak figure from a VmPeak reading in kilobytes: whole
// megabytes, or `current` when the peak is below one megabyte or unknown.
double peakFromKb(int kb, double current);

}  // namespace Sat

#endif
