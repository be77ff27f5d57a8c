// SPDX-License-Identifier: MIT
#include "HostConfig.h"
#include "Startup.h"
#include "Version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Tarnwick %s\n", TARNWICK_VERSION);
        return 0;
    }
    return tarnwick::runDesktop(argc, argv, tarnwick::compiledSettings());
}
