// See app/Interrupt.h.
#include "app/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "utils/System.h"
#include "utils/SignalWrite.h"

namespace Quodrel {

namespace {

volatile bool flag = false;
volatile sig_atomic_t counting = 0;

// Writes the three interrupt lines with write(2) only: the handler may run
// while the main path is inside stdio, so stdio must not be used here.
void printInterruptLines(int signum) {
    char buf[160];
    SignalWrite w(buf, sizeof(buf));
    w.str("c o\nc o *** INTERRUPTED by signal ");
    w.integer(signum);
    w.str(" ***\nc o Elapsed time ");
    w.fixed2(Sat::cpuTime());
    w.str(" s\n");
    w.flushTo(STDOUT_FILENO);
}

void onInterrupt(int signum) {
    printInterruptLines(signum);
    if (counting == 0) _exit(1);
    flag = true;
}

void onCpuLimit(int signum) {
    if (counting != 0 && flag) return;
    printInterruptLines(signum);
    if (counting == 0) _exit(1);
    flag = true;
}

void onFault(int signum) {
    printInterruptLines(signum);
    _exit(1);
}

void installHandler(int signum, void (*handler)(int)) {
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(signum, &sa, nullptr);
}

}  // namespace

volatile bool* interruptFlag() { return &flag; }

void installInterruptHandlers() {
    installHandler(SIGINT, onInterrupt);
    installHandler(SIGTERM, onInterrupt);
    installHandler(SIGSEGV, onFault);
    installHandler(SIGXCPU, onCpuLimit);
}

void countingStarts() { counting = 1; }

}  // namespace Quodrel
