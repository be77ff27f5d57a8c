// SPDX-License-Identifier: MIT
#include "media/video/CameraInputs.h"

#include "foundation/logging/Logger.h"
#include "media/video/QtCameraInput.h"
#include "media/video/TestPattern.h"

namespace tarnwick::media {

std::unique_ptr<VideoInput> makeCameraInput(const Translator& translator, Scheduler& scheduler,
                                            const Clock& clock) {
    // Only the exact, case-sensitive value "pattern" selects the test pattern. An unset variable
    // or any other value falls through to the system camera, which this constructor does not yet
    // open.
    if (qEnvironmentVariable(testCameraVariable) == u"pattern") {
        Logger::app().child(u"camera").info(QStringLiteral("the camera is the test pattern"));
        return std::make_unique<TestPatternInput>(scheduler, clock);
    }
    return std::make_unique<QtCameraInput>(translator);
}

} // namespace tarnwick::media
