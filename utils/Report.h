// The one style of every message about bad input or a failed file, for every
// program of the project: "program: FILE:LINE: message" on standard error,
// without LINE when no line applies and without FILE when no file does
// ("quodrel: unknown option ..."). Each program names itself once, first
// thing in main; the library's readers and the option parser word their
// messages with that name.
#ifndef Quodrel_Report_h
#define Quodrel_Report_h

#include <string>

namespace Quodrel {

void setProgramName(const char* name);
const char* programName();  // "quodrel" unless set

// "program: FILE:LINE: message"; `line` 0 leaves LINE out, an empty `file`
// leaves FILE out.
std::string located(const std::string& file, long line, const std::string& message);

// Prints located(file, line, message) and a line break on standard error,
// after flushing standard output so that the two streams keep their order.
void report(const std::string& file, long line, const std::string& message);

}  // namespace Quodrel

#endif
