/*
 * Builds each message in one function and prints it in another, both taking the prefix from one
 * shared pointer.
 */
#include "utils/Report.h"

#include <cstdio>

namespace Quodrel {

namespace {
const char* program = "quodrel";
}

// Keeps the pointer, not a copy, so the string must outlive every later message.
void setProgramName(const char* name) { program = name; }
const char* programName() { return program; }

std::string located(const std::string& file, long line, const std::string& message) {
    std::string s = std::string(program) + ": ";
    if (!file.empty()) {
        s += file;
        if (line > 0) s += ":" + std::to_string(line);
        s += ": ";
    }
    return s + message;
}

void report(const std::string& file, long line, const std::string& message) {
    fflush(stdout);
    fprintf(stderr, "%s\n", located(file, line, message).c_str());
    fflush(stderr);
}

}  // namespace Quodrel
