// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>

namespace tarnwick::bench {

/// One cold start in this process: the client against the service at `serviceOrigin`, with empty
/// local storage. Prints "first-frame" once a frame showing the room list has reached the screen,
/// then, after `idleMs` of idling, "memory RSS_KIB PSS_KIB", and returns the exit code.
int runSample(int argc, char* argv[], const QUrl& serviceOrigin, int idleMs);

} // namespace tarnwick::bench
