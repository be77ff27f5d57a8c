// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick::bench {

/// The client side of the camera measurement, run in a process of its own: the LiveKit engine
/// with silent audio ports, subscribing to every camera in the room as the voice client does for
/// watched ones and showing each in a video sink of its own. Prints "subscribed N" as cameras
/// arrive, then every second "shown MS FRAMES DISTINCT MISSED": since its start, the milliseconds,
/// the pictures the sinks got, those that were new (by the test pattern's frame index) and the
/// indexes skipped on the way. Runs until terminated. Returns the exit code.
int runWatcher(const QString& url, const QString& token);

} // namespace tarnwick::bench
