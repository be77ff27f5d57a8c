// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/update/UpdateHost.h"
#include "host/HostConfig.h"
#include "host/updater/Installer.h"
#include "host/updater/SemVer.h"

#include <QNetworkAccessManager>
#include <chrono>
#include <memory>

class QTemporaryFile;

namespace tarnwick {

/// The executable's update service: reads the manifest at the configured endpoint, downloads the
/// offered installer to the cache folder, verifies its minisign signature with the configured
/// public key and only then hands it to the installer. Certificates are always verified.
class HostUpdateService final : public UpdateHost {
public:
    /// Longest silence of the update host before a transfer is given up.
    static constexpr std::chrono::seconds kStallLimit{30};

    HostUpdateService(UpdaterSettings settings, SemVer running, std::unique_ptr<Installer> installer,
                      QString downloadFolder = defaultDownloadFolder());
    ~HostUpdateService() override;

    [[nodiscard]] AsyncResult<std::optional<UpdateRelease>> check() override;
    [[nodiscard]] AsyncResult<void> downloadAndInstall(UpdateRelease release,
                                                       DownloadListener onEvent) override;
    /// Starts this program again with its arguments (the AppImage when it runs from one) and quits.
    Result<void> restart() override;

    /// The user's cache folder for this application, with "updates" appended.
    static QString defaultDownloadFolder();

private:
    /// Streams `url` into `file`, reporting each event.
    [[nodiscard]] AsyncResult<void> download(const QUrl& url, QTemporaryFile& file,
                                             const DownloadListener& onEvent);

    UpdaterSettings m_settings;
    SemVer m_running;
    std::unique_ptr<Installer> m_installer;
    QString m_downloadFolder;
    QNetworkAccessManager m_network;
};

} // namespace tarnwick
