// SPDX-License-Identifier: MIT
#include "host/updater/HostUpdateService.h"

#include "foundation/errors/HttpFailure.h"
#include "host/updater/AppImageInstaller.h"
#include "host/updater/Minisign.h"
#include "host/updater/UpdateManifest.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tarnwick {
namespace {

// The deleter for replies calls `deleteLater`, not delete, so a reply is freed from the event loop
// rather than inside the coroutine that is still handling it.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

AppError failure(ErrorKind kind, QString message) {
    return AppError::make(kind, std::move(message));
}

// Every request to the update host gets the same settings. The transfer timeout comes from
// kStallLimit (30 s becomes 30000 ms). Cookies are neither sent nor stored automatically, because
// both controls are Manual.
QNetworkRequest updateRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(HostUpdateService::kStallLimit).count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// Gives 0 when the reply carries no HTTP status, for instance when no connection was made.
int statusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Why a finished reply brought nothing usable, or nothing when it succeeded.
std::optional<AppError> replyFailure(const QNetworkReply& reply, const QString& what) {
    // The status is checked first, so an HTTP error keeps its kind from kindForStatus. For
    // example, 404 gives "the manifest could not be fetched: the update host answered 404". Status
    // 0 (no answer) falls through to the transport checks.
    if (const int status = statusOf(reply); status != 0 && (status < 200 || status > 299))
        return failure(kindForStatus(status),
                       what + QStringLiteral(": the update host answered %1").arg(status));
    // Only the transfer time-out aborts a reply that had a good status.
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return failure(ErrorKind::Timeout, what + QStringLiteral(": the update host stopped answering"));
    if (reply.error() != QNetworkReply::NoError)
        return failure(ErrorKind::Network, what + QStringLiteral(": ") + reply.errorString());
    return std::nullopt;
}

// Gives nullopt when the answer has no Content-Length header.
std::optional<qint64> contentLength(const QNetworkReply& reply) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? std::optional(length.toLongLong()) : std::nullopt;
}

// "tarnwick-update-XXXXXX.msi": the installer's own suffix, which msiexec and file managers expect.
QString downloadTemplate(const QString& folder, const QUrl& url) {
    // completeSuffix keeps everything after the first dot of the last path segment. "setup.msi"
    // gives "msi" and "app.tar.gz" gives "tar.gz". A path with no dot gets no suffix and no
    // trailing dot.
    const QString suffix = QFileInfo(url.path()).completeSuffix();
    return QDir(folder).filePath(QStringLiteral("tarnwick-update-XXXXXX") +
                                 (suffix.isEmpty() ? QString() : u'.' + suffix));
}

} // namespace

HostUpdateService::HostUpdateService(UpdaterSettings settings, SemVer running,
                                     std::unique_ptr<Installer> installer, QString downloadFolder)
    : m_settings(std::move(settings))
    , m_running(std::move(running))
    , m_installer(std::move(installer))
    , m_downloadFolder(std::move(downloadFolder)) {
    // Replies stay ours until their coroutine is done with them.
    m_network.setAutoDeleteReplies(false);
}

HostUpdateService::~HostUpdateService() = default;

QString HostUpdateService::defaultDownloadFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("updates"));
}

// Fetches the manifest and returns whatever readUpdateManifest yields for this platform and the
// running version. HTTP, transport and parse failures become AppErrors.
AsyncResult<std::optional<UpdateRelease>> HostUpdateService::check() {
    const QUrl endpoint(m_settings.endpoint, QUrl::StrictMode);
    // StrictMode parsing: an empty, invalid or relative endpoint is a Validation error raised
    // before any request is sent.
    if (m_settings.endpoint.isEmpty() || !endpoint.isValid() || endpoint.isRelative())
        co_return std::unexpected(
            failure(ErrorKind::Validation, QStringLiteral("no valid update endpoint is set")));

    QNetworkRequest request = updateRequest(endpoint);
    request.setRawHeader("Accept", "application/json");
    const ReplyPtr reply(m_network.get(request));
    // Suspends until the reply has finished. The body is read only once replyFailure has found
    // nothing wrong.
    co_await reply.get();
    if (auto problem = replyFailure(*reply, QStringLiteral("the manifest could not be fetched")))
        co_return std::unexpected(std::move(*problem));

    auto release = readUpdateManifest(reply->readAll(), currentPlatformKey(), m_running);
    if (!release)
        co_return std::unexpected(failure(ErrorKind::Validation, release.error()));
    co_return std::move(*release);
}

// Steps run in a fixed order: key, signature, folder, temporary file, download, rewind, verify,
// close, install. Each step returns at its first failure. The temporary file is removed when the
// coroutine ends, whatever the outcome.
AsyncResult<void> HostUpdateService::downloadAndInstall(UpdateRelease release, DownloadListener onEvent) {
    // Both halves of the verification are read first: without them nothing is downloaded.
    if (m_settings.publicKey.isEmpty())
        co_return std::unexpected(
            failure(ErrorKind::Native, QStringLiteral("no usable update public key is set: it is empty")));
    const auto key = MinisignPublicKey::fromSetting(m_settings.publicKey);
    if (!key)
        co_return std::unexpected(
            failure(ErrorKind::Native, QStringLiteral("no usable update public key is set: ") + key.error()));
    const auto signature = MinisignSignature::fromManifest(release.signature);
    if (!signature)
        co_return std::unexpected(failure(ErrorKind::Validation, signature.error()));

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_downloadFolder))
        co_return std::unexpected(failure(
            ErrorKind::Native, QStringLiteral("the download folder cannot be made: ") + m_downloadFolder));
    // Removed when this ends, whatever the outcome: a refused file is never run.
    QTemporaryFile file(downloadTemplate(m_downloadFolder, release.url));
    if (!file.open())
        co_return std::unexpected(failure(
            ErrorKind::Native, QStringLiteral("the download cannot be stored: ") + file.errorString()));
    if (Result<void> downloaded = co_await download(release.url, file, onEvent); !downloaded)
        co_return std::unexpected(downloaded.error());
    // The download left the position at the end, and verifyMinisign reads from the current
    // position, so the file must be rewound first.
    if (!file.seek(0))
        co_return std::unexpected(failure(ErrorKind::Native, QStringLiteral("the download cannot be read")));
    if (const auto verified = verifyMinisign(*key, *signature, file); !verified)
        co_return std::unexpected(
            failure(ErrorKind::Native, QStringLiteral("the update was refused: ") + verified.error()));
    // The file is closed before installing, so all its data is written and the installer opens it
    // by name. It stays on disk until the QTemporaryFile is destroyed, which happens after install
    // has finished.
    file.close();

    // Named first: g++ 12 may destroy temporaries of a co_await expression twice.
    auto installing = m_installer->install(file.fileName());
    const auto installed = co_await std::move(installing);
    if (!installed)
        co_return std::unexpected(failure(ErrorKind::Native, installed.error()));
    co_return {};
}

// Writes each chunk as it arrives, from readyRead. On the first chunk it checks the status and
// reports DownloadStarted. After the reply finishes it handles the tail and reports
// DownloadFinished.
AsyncResult<void> HostUpdateService::download(const QUrl& url, QTemporaryFile& file,
                                              const DownloadListener& onEvent) {
    const ReplyPtr reply(m_network.get(updateRequest(url)));
    bool started = false;
    std::optional<QString> writeError;
    // Chunks go to the file as they arrive, so an installer never sits in memory whole.
    const auto forward = [&] {
        if (writeError)
            return;
        if (!started) {
            // A non-2xx status aborts before any body is written. The reply then finishes, and
            // replyFailure reports the status, for example 404, ahead of the cancellation.
            if (const int status = statusOf(*reply); status < 200 || status > 299) {
                reply->abort();
                return;
            }
            // `started` makes sure DownloadStarted is reported once, before any DownloadProgress.
            started = true;
            onEvent(DownloadStarted{contentLength(*reply)});
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        onEvent(DownloadProgress{chunk.size()});
    };
    // The reply is also the context object, so this connection ends when the reply is deleted.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), forward);
    co_await reply.get();

    // A write error is checked before replyFailure. Otherwise the abort it caused would be
    // reported as a Timeout, since OperationCanceledError maps to Timeout.
    if (writeError)
        co_return std::unexpected(
            failure(ErrorKind::Native, QStringLiteral("the download cannot be stored: ") + *writeError));
    if (auto problem = replyFailure(*reply, QStringLiteral("the update could not be downloaded")))
        co_return std::unexpected(std::move(*problem));
    forward(); // whatever arrived with the end, and the start of an empty answer
    // flush pushes buffered bytes to the file before verification reads them back.
    if (writeError || !file.flush())
        co_return std::unexpected(
            failure(ErrorKind::Native, QStringLiteral("the download cannot be stored")));
    onEvent(DownloadFinished{});
    co_return {};
}

// Starts a detached copy with the current arguments, minus arguments()[0], the program path. It
// then asks the event loop to quit, so success is returned before the application actually exits.
Result<void> HostUpdateService::restart() {
    // From an AppImage the program itself lies in a mount that ends with this run.
    const QString program =
        AppImageInstaller::runningAppImage().value_or(QCoreApplication::applicationFilePath());
    if (!QProcess::startDetached(program, QCoreApplication::arguments().mid(1)))
        return std::unexpected(
            failure(ErrorKind::Native, QStringLiteral("the application could not be started again")));
    QCoreApplication::quit();
    return {};
}

} // namespace tarnwick
