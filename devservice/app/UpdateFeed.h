// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/http/HttpRequest.h"
#include "devservice/http/Responder.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarnwick::devservice {

/// What the update feed offers. By default the client's own version, so nothing is offered.
struct UpdateFeedOptions {
    QString version; ///< empty: the client's own version
    QString notes;
    /// The installer offered to every platform, and its minisign signature file.
    std::optional<QString> file;
    QByteArray signature;
    /// The installer is sent in chunks without a Content-Length.
    bool withoutLength = false;
    /// The manifest request is never answered, as a stalled update host would do.
    bool silent = false;
};

/// The update host: the manifest at /updates/latest.json and the installer under /updates/files/.
class UpdateFeed {
public:
    explicit UpdateFeed(UpdateFeedOptions options);

    static bool owns(const QString& path);
    void handle(const http::HttpRequest& request, const http::Responder& responder,
                const QString& origin) const;

private:
    UpdateFeedOptions m_options;

    http::HttpResponse manifest(const QString& origin) const;
    http::HttpResponse installer(const QString& name) const;
};

} // namespace tarnwick::devservice
