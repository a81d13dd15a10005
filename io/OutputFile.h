// An output file that must not be lost without a word: its open, every
// write and its close are checked, and a failure is raised as an OutputError
// worded "quodrel: FILE: reason" (the system's reason, e.g. "No space left on
// device"), which the driver prints before it ends with status 1.
//
//   OutputFile out(path);       // opens (truncates) now, or throws
//   writer(out.stream());       // any ostream writer
//   out.close();                // flushes and closes, or throws
//
// A file that was opened but not closed (an exception passed through) is
// closed by the destructor without a check.
#ifndef Quodrel_OutputFile_h
#define Quodrel_OutputFile_h

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace Quodrel {

// An output file that cannot be opened, written or closed.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& what) : std::runtime_error(what) {}
};

class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return out; }
    const std::string& path() const { return name; }
    void close();

    // "program: PATH: " and the text of the error number `err` (or `what`
    // when err is 0); utils/Report.h.
    static std::string message(const std::string& path, int err, const char* what);

private:
    // Hands the stream's characters to stdio and keeps the error number of
    // the first write that failed, which the stream library would lose.
    class Buffer : public std::streambuf {
    public:
        FILE* file = nullptr;
        int firstError = 0;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
    };

    std::string name;
    Buffer buffer;
    std::ostream out;
};

}  // namespace Quodrel

#endif
