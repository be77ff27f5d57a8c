// SPDX-License-Identifier: MIT
#include "Version.h"
#include "host/HostConfig.h"
#include "host/Startup.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    // Only exactly one argument equal to "--version" prints and exits; any other command line goes
    // to runDesktop.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Tarnwick %s\n", TARNWICK_VERSION);
        return 0;
    }
    return tarnwick::runDesktop(argc, argv, tarnwick::compiledSettings());
}
