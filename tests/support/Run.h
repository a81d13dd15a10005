// Runs a program with arguments and captures its standard output, standard
// error and exit status, for the end-to-end tests. Optionally sends a signal
// after a delay, or as soon as a given text has appeared on standard output.
#ifndef QUODREL_TEST_RUN_H
#define QUODREL_TEST_RUN_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;        // exit status, or -1 when killed by a signal
    int termSignal = 0;     // signal that ended the process, 0 if it exited
};

struct RunOptions {
    int signalToSend = 0;          // 0: none
    double signalAfterSeconds = 0; // delay before sending it
    std::string signalWhenSeen;    // or: send once stdout contains this text
    double timeoutSeconds = 600;   // SIGKILL after this long
};

// Environment variables set in the child only.
using RunEnv = std::vector<std::pair<std::string, std::string>>;

inline RunResult runProgram(const std::string& prog, const std::vector<std::string>& args,
                            const RunOptions& opt = RunOptions(), const RunEnv& env = RunEnv()) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(prog.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    auto start = std::chrono::steady_clock::now();
    bool sent = false, killed = false;
    bool outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen) {
        struct pollfd fds[2];
        int n = 0;
        if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
        int rc = poll(fds, n, 20);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (opt.signalToSend != 0 && !sent) {
            bool due = opt.signalWhenSeen.empty() ? elapsed >= opt.signalAfterSeconds
                                                  : r.out.find(opt.signalWhenSeen) != std::string::npos &&
                                                        elapsed >= opt.signalAfterSeconds;
            if (due) {
                kill(pid, opt.signalToSend);
                sent = true;
            }
        }
        if (!killed && elapsed > opt.timeoutSeconds) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (rc <= 0) continue;
        for (int i = 0; i < n; i++) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buf, sizeof(buf));
            bool isOut = fds[i].fd == outPipe[0];
            if (got <= 0) {
                if (isOut)
                    outOpen = false;
                else
                    errOpen = false;
            } else {
                (isOut ? r.out : r.err).append(buf, static_cast<size_t>(got));
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) r.termSignal = WTERMSIG(st);
    return r;
}

// A fresh temporary directory, removed with its files at the end of scope.
class TempDir {
    std::string dir;

public:
    TempDir() {
        char tmpl[] = "/tmp/quodrel-test-XXXXXX";
        char* d = mkdtemp(tmpl);
        if (d == nullptr) abort();
        dir = d;
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    std::string write(const std::string& name, const std::string& content) const {
        std::string p = file(name);
        std::ofstream f(p, std::ios::binary);
        f << content;
        return p;
    }
};

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Lines of a text, without their newline characters.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            v.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) v.push_back(cur);
    return v;
}

}  // namespace testsupport

#endif
