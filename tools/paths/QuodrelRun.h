// Running quodrel for quodrel-paths: finding the program, the temporary
// instance files, the child process with its CPU-time budget and the
// interruption the user asks for, and what its output says.
//
// quodrel is looked for as $QUODREL, beside quodrel-paths' own executable,
// one folder up (the build tree keeps the tools in build/tools/ and quodrel in
// build/), then on the PATH.
//
// The temporary files are made with mkstemps in $TMPDIR (or /tmp) and removed
// on every way out: a normal end, an error (atexit), and SIGINT, SIGTERM or
// SIGHUP. A signal while quodrel runs is passed on to it as SIGINT, so it
// stops counting and reports the paths counted so far as an incomplete count;
// quodrel runs in a process group of its own so that Ctrl-C reaches it once,
// through quodrel-paths. The CPU-time budget works the same way: when the
// child has used it up, it gets SIGINT and its incomplete count stands (a
// hard limit would kill it before it could report).
#ifndef QUODREL_TOOLS_PATHS_QUODREL_RUN_H
#define QUODREL_TOOLS_PATHS_QUODREL_RUN_H

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Paths {

// ---- temporary files and signals ----

namespace detail {
const int kMaxTemps = 4;
inline char (&tempNames())[kMaxTemps][PATH_MAX] {
    static char names[kMaxTemps][PATH_MAX];
    return names;
}
inline volatile sig_atomic_t& childPid() {
    static volatile sig_atomic_t pid = 0;
    return pid;
}
inline volatile sig_atomic_t& interruptSignal() {
    static volatile sig_atomic_t sig = 0;
    return sig;
}
inline void removeTemps() {
    for (auto& name : tempNames())
        if (name[0] != '\0') {
            unlink(name);
            name[0] = '\0';
        }
}
inline void onSignal(int sig) {
    interruptSignal() = sig;
    pid_t child = static_cast<pid_t>(childPid());
    if (child > 0) {
        kill(child, SIGINT);
        return;
    }
    removeTemps();
    signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace detail

inline void installCleanup() {
    atexit(detail::removeTemps);
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = detail::onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// The signal that interrupted the run, 0 when none did.
inline int interrupted() { return static_cast<int>(detail::interruptSignal()); }

// A new empty temporary file whose name ends in `suffix`; false when it
// cannot be made (`error` says why).
inline bool makeTemp(const char* suffix, std::string& path, std::string& error) {
    const char* dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == '\0') dir = "/tmp";
    std::string tmpl = std::string(dir) + "/quodrel-paths-XXXXXX" + suffix;
    if (tmpl.size() >= PATH_MAX) {
        error = "the temporary folder's name is too long";
        return false;
    }
    for (auto& slot : detail::tempNames())
        if (slot[0] == '\0') {
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            // Signals wait until the name is recorded, so that none can
            // leave the file behind.
            sigset_t block, old;
            sigemptyset(&block);
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
            sigprocmask(SIG_BLOCK, &block, &old);
            int fd = mkstemps(buf.data(), static_cast<int>(strlen(suffix)));
            if (fd >= 0) memcpy(slot, buf.data(), buf.size());
            int saved = errno;
            sigprocmask(SIG_SETMASK, &old, nullptr);
            if (fd < 0) {
                error = "cannot make a temporary file in " + std::string(dir) + ": " + strerror(saved);
                return false;
            }
            close(fd);
            path = buf.data();
            return true;
        }
    error = "too many temporary files";
    return false;
}

inline void removeTemp(const std::string& path) {
    for (auto& slot : detail::tempNames())
        if (slot[0] != '\0' && path == slot) {
            unlink(slot);
            slot[0] = '\0';
        }
}

// ---- finding quodrel ----

inline bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The quodrel to run, or empty with `where` naming the places looked at.
inline std::string findQuodrel(std::string& where) {
    const char* env = getenv("QUODREL");
    if (env != nullptr && env[0] != '\0') {
        if (executable(env)) return env;
        where = "$QUODREL (" + std::string(env) + ")";
        return "";
    }
    std::vector<std::string> places;
    char self[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (len > 0) {
        self[len] = '\0';
        std::string dir(self);
        dir = dir.substr(0, dir.rfind('/'));
        places.push_back(dir + "/quodrel");
        std::string up = dir.substr(0, dir.rfind('/'));
        if (!up.empty() && dir.size() >= 6 && dir.compare(dir.size() - 6, 6, "/tools") == 0)
            places.push_back(up + "/quodrel");
    }
    for (const std::string& p : places)
        if (executable(p)) return p;
    const char* path = getenv("PATH");
    std::string rest = path ? path : "";
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        std::string dir = rest.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (executable(dir + "/quodrel")) return dir + "/quodrel";
        start = end + 1;
    }
    where.clear();
    for (const std::string& p : places) where += p + ", ";
    where += "the PATH";
    return "";
}

// ---- one run ----

struct Outcome {
    bool ran = false;          // quodrel started and ended
    int exitStatus = -1;       // -1: ended by a signal
    int termSignal = 0;
    bool haveCount = false;
    bool complete = false;
    std::string count = "0";
    std::string engine;        // "graph", "residual", "visited", "simplification" or what quodrel names
    std::string cacheKey;      // quodrel's "cache key:" line without its "c o "
    double cpuTime = -1;       // quodrel's own report, or measured
    std::vector<std::pair<long long, std::string>> lengths;  // "c o length K: N"
    bool stopped = false;      // we asked it to stop (interrupt or CPU budget)
    bool cpuBudgetUsed = false;
    std::vector<std::string> lastLines;  // the output's last lines, for messages
};

namespace detail {

inline double childCpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(f, text);
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields from the third: state ppid pgrp session tty tpgid flags minflt
    // cminflt majflt cmajflt utime stime.
    for (int i = 3; i <= 15 && in >> field; i++) {
        if (i == 14) utime = atoll(field.c_str());
        if (i == 15) stime = atoll(field.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

inline void parseLine(const std::string& line, Outcome& o) {
    if (startsWith(line, "c complete path count ") || startsWith(line, "c incomplete path count ")) {
        o.haveCount = true;
        o.complete = line[2] == 'c';
        o.count = line.substr(line.rfind(' ') + 1);
    } else if (startsWith(line, "c o cache key: ")) {
        o.cacheKey = line.substr(4);
        if (o.engine.empty())
            o.engine = startsWith(line, "c o cache key: graph")      ? "graph"
                       : startsWith(line, "c o cache key: residual") ? "residual"
                                                                     : "visited";
    } else if (startsWith(line, "c o engine: ")) {
        std::string e = line.substr(12);
        o.engine = e.substr(0, e.find_first_of(" (,"));
    } else if (startsWith(line, "c o Solved by simplification")) {
        o.engine = "simplification";
    } else if (startsWith(line, "c o CPU time")) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) o.cpuTime = atof(line.c_str() + eq + 1);
    } else if (startsWith(line, "c o length ")) {
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            o.lengths.push_back({atoll(line.c_str() + 11), line.substr(line.find_first_not_of(' ', colon + 1))});
    }
}

}  // namespace detail

// Runs quodrel with args, reading its standard output (its standard error is
// the user's). cpuBudget <= 0: none.
inline Outcome runQuodrel(const std::string& quodrel, const std::vector<std::string>& args, double cpuBudget) {
    Outcome o;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return o;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return o;
    }
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(quodrel.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(quodrel.c_str(), argv.data());
        fprintf(stderr, "quodrel-paths: cannot run %s: %s\n", quodrel.c_str(), strerror(errno));
        _exit(127);
    }
    detail::childPid() = pid;
    // A signal that came before the child was known is passed on now.
    if (interrupted() != 0) kill(pid, SIGINT), o.stopped = true;
    close(pipeFds[1]);
    std::string pending;
    double measured = 0;
    char buf[65536];
    for (;;) {
        struct pollfd pfd = {pipeFds[0], POLLIN, 0};
        int rc = poll(&pfd, 1, 100);
        if (interrupted() != 0) o.stopped = true;
        if (cpuBudget > 0 && !o.cpuBudgetUsed) {
            measured = detail::childCpuSeconds(pid);
            if (measured >= cpuBudget) {
                kill(pid, SIGINT);
                o.cpuBudgetUsed = o.stopped = true;
            }
        }
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) continue;
        ssize_t got = read(pipeFds[0], buf, sizeof(buf));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buf, static_cast<size_t>(got));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            detail::parseLine(line, o);
            o.lastLines.push_back(line);
            if (o.lastLines.size() > 8) o.lastLines.erase(o.lastLines.begin());
        }
    }
    if (!pending.empty()) detail::parseLine(pending, o), o.lastLines.push_back(pending);
    close(pipeFds[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    detail::childPid() = 0;
    o.ran = true;
    if (WIFEXITED(st)) o.exitStatus = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) o.termSignal = WTERMSIG(st);
    if (o.cpuTime < 0) o.cpuTime = measured;
    return o;
}

// Whether quodrel lists `option` in its verbose help.
inline bool quodrelAccepts(const std::string& quodrel, const std::string& option) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execl(quodrel.c_str(), quodrel.c_str(), "--help-verb", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[65536];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof(buf))) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    int st;
    waitpid(pid, &st, 0);
    return text.find("-" + option + " ") != std::string::npos || text.find("-" + option + "=") != std::string::npos ||
           text.find("-" + option + "\n") != std::string::npos;
}

}  // namespace Paths

#endif
