// SPDX-License-Identifier: MIT
#include "host/updater/UpdateManifest.h"

#include "host/Platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace tarnwick {

// "arm64" maps to "aarch64" and every other CPU architecture maps to "x86_64". The OS family is
// put in front, giving for example "linux-aarch64".
QString currentPlatformKey() {
    const QString arch =
        QSysInfo::currentCpuArchitecture() == u"arm64" ? QStringLiteral("aarch64") : QStringLiteral("x86_64");
    return osFamily() + u'-' + arch;
}

std::expected<std::optional<UpdateRelease>, QString>
readUpdateManifest(const QByteArray& json, const QString& platformKey, const SemVer& running) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(QStringLiteral("the manifest is not a JSON object"));
    const QJsonObject manifest = document.object();

    // "version" wins whenever that key exists, even when its value is not a string. "name" is read
    // only when "version" is absent.
    const QJsonValue versionValue = manifest.contains(QStringLiteral("version"))
                                        ? manifest.value(QStringLiteral("version"))
                                        : manifest.value(QStringLiteral("name"));
    const std::optional<SemVer> offered = SemVer::parse(versionValue.toString());
    if (!versionValue.isString() || !offered)
        return std::unexpected(QStringLiteral("the manifest has no valid version"));
    // An equal or older version gives an empty result, not an error. This check comes before the
    // platform lookup, so an old manifest without this platform's entry still means "no update".
    if (*offered <= running)
        return std::nullopt;

    // Without a "platforms" object, the top-level manifest itself supplies url and signature. With
    // one, the key must name an object, and the top-level fields are then not used as a fallback.
    QJsonObject entry = manifest;
    if (const QJsonValue platforms = manifest.value(QStringLiteral("platforms")); platforms.isObject()) {
        const QJsonValue forPlatform = platforms.toObject().value(platformKey);
        if (!forPlatform.isObject())
            return std::unexpected(QStringLiteral("the manifest has no entry for ") + platformKey);
        entry = forPlatform.toObject();
    }
    const QUrl url(entry.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    const QString signature = entry.value(QStringLiteral("signature")).toString();
    // StrictMode parsing plus the relative check reject paths such as "/pkg.msi". The scheme
    // itself is not checked here.
    if (!url.isValid() || url.isRelative() || signature.isEmpty())
        return std::unexpected(QStringLiteral("the manifest entry needs a url and a signature"));

    // The version is kept as the manifest wrote it, so "v1.2.3" keeps its "v". A missing notes
    // field gives an empty text.
    UpdateRelease release{versionValue.toString(), manifest.value(QStringLiteral("notes")).toString(),
                          std::nullopt, url, signature};
    // pub_date is optional, but a string that does not parse fails the whole manifest. A
    // non-string pub_date is ignored.
    if (const QJsonValue date = manifest.value(QStringLiteral("pub_date")); date.isString()) {
        const QDateTime parsed = QDateTime::fromString(date.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            return std::unexpected(QStringLiteral("the manifest's pub_date is not an RFC 3339 date-time"));
        release.publishedAt = parsed;
    }
    return release;
}

} // namespace tarnwick
