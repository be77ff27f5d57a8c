// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/settings/Settings.h"

namespace tarnwick {

/// Exit code of a start refused for its compiled-in configuration.
inline constexpr int kConfigFailedExitCode = 101;

/// The program from start to exit: the application object, the configuration built from
/// `compiled`, the main window and the event loop. Returns the exit code; when the configuration
/// is refused it prints the report to stderr and returns kConfigFailedExitCode.
int runDesktop(int& argc, char** argv, const RawSettings& compiled);

} // namespace tarnwick
