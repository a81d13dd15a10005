// The quodrel program: "--version", then the driver (app/CommandLine.h).
#include <cstdio>
#include <cstring>

#include "app/CommandLine.h"

int main(int argc, char** argv) {
    // "--version" answers alone, before the run's first line.
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            printf("quodrel %s\n", QUODREL_VERSION);
            return 0;
        }
    return Quodrel::runQuodrel(argc, argv);
}
