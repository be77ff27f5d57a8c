// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tarnwick::bench {

/// The client side of the receiving measurement, run in a process of its own: the LiveKit engine
/// with the Qt speakers on the default (null) sink and the Qt microphone idle, subscribing to every
/// microphone in the room as the voice client does. Prints "subscribed N" as tracks arrive, and
/// runs until terminated. Returns the exit code.
int runListener(const QString& url, const QString& token);

} // namespace tarnwick::bench
