// SPDX-License-Identifier: MIT
// The program's start-up as main.cpp runs it, but with the compiled-in settings of a build
// configured with empty TARNWICK_APP_ENV, TARNWICK_API_TIMEOUT_MS, TARNWICK_ENABLE_DEVTOOLS and
// TARNWICK_SALES_ROOM_ID (the header is generated like the real one, from the same template).
#include "empty-settings/BuildSettings.h"
#include "host/HostConfig.h"
#include "host/Startup.h"

int main(int argc, char* argv[]) {
    return tarnwick::runDesktop(argc, argv,
                                tarnwick::settingsFromText({
                                    .apiBaseUrl = TARNWICK_API_BASE_URL,
                                    .wsUrl = TARNWICK_WS_URL,
                                    .appEnv = TARNWICK_APP_ENV,
                                    .apiTimeoutMs = TARNWICK_API_TIMEOUT_MS,
                                    .enableDevtools = TARNWICK_ENABLE_DEVTOOLS,
                                    .salesRoomId = TARNWICK_SALES_ROOM_ID,
                                }));
}
