// SPDX-License-Identifier: MIT
#include "devservice/app/UpdateFeed.h"

#include "Version.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace tarnwick::devservice {
namespace {

const QString kManifestPath = QStringLiteral("/updates/latest.json");
// handle() strips this prefix to get the file name, so "/updates/files/setup.exe" asks for
// "setup.exe"; the trailing slash keeps "/updates/filesX" out of owns().
const QString kFilesPrefix = QStringLiteral("/updates/files/");

// Every key a client may ask for: its operating system and processor.
QStringList platformKeys() {
    // The nested loops give four keys in a fixed order: windows-x86_64, windows-aarch64,
    // linux-x86_64, linux-aarch64.
    QStringList keys;
    for (const char* os : {"windows", "linux"}) {
        for (const char* arch : {"x86_64", "aarch64"})
            keys << QString::fromLatin1(os) + u'-' + QString::fromLatin1(arch);
    }
    return keys;
}

// Every platform key gets the same entry, so one installer and one signature are offered to all
// four; the signature bytes go out as base64 text.
QJsonObject platformEntries(const QString& url, const QByteArray& signature) {
    const QJsonObject entry{{QStringLiteral("url"), url},
                            {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    QJsonObject platforms;
    for (const QString& key : platformKeys())
        platforms.insert(key, entry);
    return platforms;
}

http::HttpResponse notFound() {
    return http::HttpResponse::text(404, "Not found\n");
}

} // namespace

UpdateFeed::UpdateFeed(UpdateFeedOptions options)
    : m_options(std::move(options)) {
    if (m_options.version.isEmpty())
        m_options.version = QStringLiteral(TARNWICK_VERSION);
}

bool UpdateFeed::owns(const QString& path) {
    return path == kManifestPath || path.startsWith(kFilesPrefix);
}

void UpdateFeed::handle(const http::HttpRequest& request, const http::Responder& responder,
                        const QString& origin) const {
    // The method is checked before the path, so a POST to either path also gets 405, with an Allow
    // header.
    if (request.method != "GET") {
        responder.send(http::HttpResponse::text(405, "Method not allowed\n").withHeader("Allow", "GET"));
        return;
    }
    if (request.path == kManifestPath) {
        // A silent feed keeps the request open and never answers it.
        if (!m_options.silent)
            responder.send(manifest(origin));
        return;
    }
    // Reached for every owned path but the manifest; the bare prefix leaves an empty name, which
    // installer() answers with 404.
    responder.send(installer(request.path.mid(kFilesPrefix.size())));
}

http::HttpResponse UpdateFeed::manifest(const QString& origin) const {
    QJsonObject manifest{{QStringLiteral("version"), m_options.version},
                         {QStringLiteral("notes"), m_options.notes},
                         {QStringLiteral("pub_date"), QStringLiteral("2026-12-01T10:00:00Z")}};
    // Without a configured file the manifest carries no platforms key at all.
    if (m_options.file) {
        const QString url = origin + kFilesPrefix + QFileInfo(*m_options.file).fileName();
        manifest.insert(QStringLiteral("platforms"), platformEntries(url, m_options.signature));
    }
    return http::HttpResponse::json(200, manifest).withHeader("Cache-Control", "no-store");
}

http::HttpResponse UpdateFeed::installer(const QString& name) const {
    // Serves exactly the configured file by name and nothing else; a missing file option or any
    // other name is 404.
    if (!m_options.file || name != QFileInfo(*m_options.file).fileName())
        return notFound();
    QFile file(*m_options.file);
    if (!file.open(QIODevice::ReadOnly))
        return http::HttpResponse::text(500, "The update file cannot be read\n");
    const QByteArray bytes = file.readAll();
    const QByteArray type = "application/octet-stream";
    // The whole file is read into memory first; withoutLength only changes how the same bytes are
    // framed.
    return m_options.withoutLength ? http::HttpResponse::chunked(200, bytes, type)
                                   : http::HttpResponse::text(200, bytes, type);
}

} // namespace tarnwick::devservice
