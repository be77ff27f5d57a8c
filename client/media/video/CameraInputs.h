// SPDX-License-Identifier: MIT
#pragma once

#include "media/video/VideoPorts.h"

#include <memory>

namespace tarnwick {
class Clock;
class Scheduler;
class Translator;
} // namespace tarnwick

namespace tarnwick::media {

/// Set to "pattern", the app's camera is the test pattern instead of a device: for the demo and
/// screenshots on machines without a camera.
inline constexpr auto testCameraVariable = "TARNWICK_TEST_CAMERA";

/// The camera a voice connection publishes from: the system's through Qt Multimedia, or the test
/// pattern when the environment asks for it.
std::unique_ptr<VideoInput> makeCameraInput(const Translator& translator, Scheduler& scheduler,
                                            const Clock& clock);

} // namespace tarnwick::media
