// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QDateTime>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

namespace tarnwick {

/// The release the update host offers for this platform: the handle a check answers.
struct UpdateRelease {
    QString version; ///< as the manifest writes it
    QString notes;
    std::optional<QDateTime> publishedAt;
    QUrl url;          ///< this platform's installer
    QString signature; ///< base64 of the installer's minisign signature file
};

/// The download's first event: the size when the server gave one.
struct DownloadStarted {
    std::optional<qint64> contentLength;
};
/// Bytes received since the previous event.
struct DownloadProgress {
    qint64 chunkLength = 0;
};
/// The whole file has arrived.
struct DownloadFinished {};

using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;
using DownloadListener = std::function<void(const DownloadEvent&)>;

/// The executable's update service as windows see it. Outside the desktop host there is none.
class UpdateHost {
public:
    UpdateHost() = default;
    UpdateHost(const UpdateHost&) = delete;
    UpdateHost& operator=(const UpdateHost&) = delete;
    virtual ~UpdateHost() = default;

    /// Asks the update host for a release newer than the running one; none when there is none.
    [[nodiscard]] virtual AsyncResult<std::optional<UpdateRelease>> check() = 0;
    /// Downloads the release reporting each event, verifies its signature and runs its installer.
    [[nodiscard]] virtual AsyncResult<void> downloadAndInstall(UpdateRelease release,
                                                               DownloadListener onEvent) = 0;
    /// Starts the application anew and ends this run.
    virtual Result<void> restart() = 0;
};

} // namespace tarnwick
