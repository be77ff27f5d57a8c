// SPDX-License-Identifier: MIT
#pragma once

#include "home/records/Zone.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <optional>

namespace tarnwick {

/// The zone's flag code: `flagCode`, or else the letters spelled by an icon made of exactly two
/// regional-indicator symbols (the flag emoji of a country).
std::optional<QString> zoneFlagCode(const Zone& zone);

/// The zone's picture: `imageUrl` resolved as a URL reference against the API base (an absolute
/// address is kept), or else the compiled-in flag of the lower-cased code; none without either.
std::optional<QUrl> zonePictureUrl(const Zone& zone, const QUrl& apiBase);

/// What stands in for a missing or failed picture: the flag code in capitals, or the icon.
QString zonePictureFallback(const Zone& zone);
/// Whether that stand-in is the icon, an emoji the view draws with the emoji font: the general
/// font fallback walks the system's fonts for it at every text size (milliseconds per size).
bool zonePictureFallbackIsIcon(const Zone& zone);

/// The picture addresses that failed to load in this window; they are not tried again.
class PictureFailures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void remember(const QUrl& url);
    bool hasFailed(const QUrl& url) const { return m_failed.contains(url); }

signals:
    void changed();

private:
    QSet<QUrl> m_failed;
};

} // namespace tarnwick
