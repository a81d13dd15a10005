// See api/QuietStdout.h.
#include "api/QuietStdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Quodrel {

// Puts /dev/null in place of descriptor 1 and keeps a duplicate of the old one for the destructor;
// if a step fails, output stays where it was.
QuietStdout::QuietStdout() {
    fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = dup(STDOUT_FILENO);
    if (saved >= 0 && dup2(null, STDOUT_FILENO) < 0) {
        close(saved);
        saved = -1;
    }
    close(null);
}

QuietStdout::~QuietStdout() {
    fflush(stdout);
    if (saved < 0) return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

}  // namespace Quodrel
