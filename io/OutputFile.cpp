// Checked output files. Writes go through stdio; the first failing write
// keeps its error number (a full disk, /dev/full), and the close reports it,
// or the error of the final flush and close, which is where buffered data
// meets the device.
#include "io/OutputFile.h"

#include <cerrno>
#include <cstring>

#include "utils/Report.h"

namespace Quodrel {

std::string OutputFile::message(const std::string& path, int err, const char* what) {
    return located(path, 0, err != 0 ? std::strerror(err) : what);
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    errno = 0;
    if (std::fputc(c, file) == EOF) {
        if (firstError == 0) firstError = errno != 0 ? errno : EIO;
        return traits_type::eof();
    }
    return c;
}

std::streamsize OutputFile::Buffer::xsputn(const char* s, std::streamsize n) {
    errno = 0;
    size_t written = std::fwrite(s, 1, static_cast<size_t>(n), file);
    if (written != static_cast<size_t>(n) && firstError == 0) firstError = errno != 0 ? errno : EIO;
    return static_cast<std::streamsize>(written);
}

OutputFile::OutputFile(const std::string& path) : name(path), out(&buffer) {
    errno = 0;
    buffer.file = std::fopen(path.c_str(), "w");
    if (buffer.file == nullptr) throw OutputError(message(name, errno, "cannot open the file for writing"));
}

OutputFile::~OutputFile() {
    if (buffer.file != nullptr) std::fclose(buffer.file);
}

void OutputFile::close() {
    FILE* f = buffer.file;
    if (f == nullptr) return;
    buffer.file = nullptr;
    int err = buffer.firstError;
    errno = 0;
    if (std::fflush(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    if (err == 0 && out.fail()) err = EIO;
    if (err != 0) throw OutputError(message(name, err, "write error"));
}

}  // namespace Quodrel
