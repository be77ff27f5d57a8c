// SPDX-License-Identifier: MIT
#pragma once

#include "host/updater/Installer.h"

#include <optional>

namespace tarnwick {

/// Linux releases are AppImages: installing replaces the running AppImage file with the new one
/// in a single rename, so that a failure leaves the old file whole.
class AppImageInstaller final : public Installer {
public:
    /// `appImage` is the file the application runs from; none when it runs from anything else.
    explicit AppImageInstaller(std::optional<QString> appImage = runningAppImage());

    [[nodiscard]] QCoro::Task<std::expected<void, QString>> install(QString verifiedFile) override;

    /// The AppImage runtime tells its program where the image lies in $APPIMAGE.
    static std::optional<QString> runningAppImage();

private:
    std::optional<QString> m_appImage;
};

} // namespace tarnwick
