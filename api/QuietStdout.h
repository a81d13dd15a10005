// QuietStdout: standard output sent to /dev/null for the lifetime of the
// object, at the file-descriptor level, so that the log lines the counting
// search prints with printf (search/, preprocessor/) never reach an
// embedding caller's output. The C stream is flushed before and after, so
// that nothing written before is lost and nothing written inside escapes
// later. It is process-wide: output that other threads write to descriptor
// 1 meanwhile is dropped too, which is why only the counting search, the
// one engine that prints, runs under it; the objects nest.
#ifndef Quodrel_QuietStdout_h
#define Quodrel_QuietStdout_h

namespace Quodrel {

class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved = -1;  // the descriptor standard output had, or -1 when nothing was redirected
};

}  // namespace Quodrel

#endif
