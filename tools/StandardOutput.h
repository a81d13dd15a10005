// The last step of every companion program: standard output carries its
// result (a count, cubes, a model, a summary), so a write that did not reach
// it (a full disk, /dev/full, a file system that fails on close) must end the
// program with a message and status 1, never with the status of a result the
// user did not get. The message is in the house style of io/OutputFile.h:
// "program: standard output: No space left on device".
//
//   writeStandardOutput(line);              // for long output: keeps the reason of a failure
//   return finishStandardOutput(status);   // status, or 1 after the message
#ifndef QUODREL_TOOLS_STANDARD_OUTPUT_H
#define QUODREL_TOOLS_STANDARD_OUTPUT_H

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "io/OutputFile.h"

// The error number of the first write of writeStandardOutput that failed.
inline int& standardOutputError() {
    static int err = 0;
    return err;
}

// Writes `text` to standard output and keeps the error number of the first
// write that failed: stdio drops a buffer it could not write, and the reason
// with it, so a long output (a model, many cubes) that meets a full disk
// early would otherwise end with no reason to give.
inline void writeStandardOutput(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && standardOutputError() == 0)
        standardOutputError() = errno != 0 ? errno : EIO;
}

// Flushes standard output and checks that everything written to it reached
// the file: the flush, the stream's error flag (a write that failed before
// the last flush), and the close of a duplicate of its descriptor, where a
// network file system reports a failed write-back. The stream stays open, so
// messages may still follow. True when all is well; otherwise says why on
// standard error and returns false.
inline bool checkStandardOutput() {
    int err = 0;
    errno = 0;
    if (std::fflush(stdout) != 0) err = errno != 0 ? errno : EIO;
    // A write that failed earlier leaves the error flag even when the
    // buffer is empty now; its reason is known when it went through
    // writeStandardOutput, and "write error" is said otherwise.
    bool failed = err != 0 || std::ferror(stdout);
    if (err == 0) err = standardOutputError();
    if (!failed) {
        int copy = dup(fileno(stdout));
        errno = 0;
        if (copy >= 0 && close(copy) != 0) err = errno != 0 ? errno : EIO;
    }
    if (!failed && err == 0) return true;
    std::fprintf(stderr, "%s\n", Quodrel::OutputFile::message("standard output", err, "write error").c_str());
    std::fflush(stderr);
    return false;
}

// `status` when standard output was written in full, else 1.
inline int finishStandardOutput(int status) { return checkStandardOutput() ? status : 1; }

#endif
