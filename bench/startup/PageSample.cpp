// SPDX-License-Identifier: MIT
#include "PageSample.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace tarnwick::bench {
namespace {

// Upper bound on the wait for the first "filled" beacon after the browser is spawned. Once the
// beacon arrives, the idle timer decides when the loop ends and this timeout does nothing.
constexpr int kFilledWaitMs = 60000;

// Gives the reason phrase for the status line. Only the statuses this file sends itself get their
// real phrase; any other status relayed from the service, such as 500, goes out as "500 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

PageHost::PageHost(QUrl serviceOrigin, QObject* parent)
    : QObject(parent)
    , m_service(std::move(serviceOrigin)) {
    // The page comes from the Qt resource system. If it cannot be opened, m_page stays empty and
    // "/" is answered with a 200 and an empty body.
    QFile page(QStringLiteral(":/bench/page.html"));
    if (page.open(QIODevice::ReadOnly))
        m_page = page.readAll();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system pick a free port, which pageUrl reads back through serverPort.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl PageHost::pageUrl() const {
    if (!m_server.isListening())
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void PageHost::serve(QTcpSocket* socket) {
    // Each connection gets its own buffer, which keeps a partial request between readyRead calls.
    // The socket deletes itself once the peer disconnects.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    // The page sends GET requests only, so a request ends with its header.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Handles every complete request in the buffer, so pipelined requests in one read are all
        // answered. The request line "GET /filled HTTP/1.1" splits into three words and value(1)
        // is the target. A line without a space gives an empty target, which falls through to the
        // 404.
        for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->remove(0, end + 4);
            const QByteArray target = line.value(1);
            if (target == "/") {
                answer(socket, 200, "text/html; charset=utf-8", m_page);
            } else if (target == "/filled") {
                answer(socket, 204, {}, {});
                emit filled();
            } else if (target.startsWith("/api/")) {
                // Resolves the target, query included, against the service origin. For example,
                // "/api/v1/zones" on the page's origin becomes the same path on the service.
                QNetworkReply* reply =
                    m_network.get(QNetworkRequest(m_service.resolved(QUrl(QString::fromLatin1(target)))));
                // The QPointer lets the reply be dropped if the browser closed the connection
                // first. When no HTTP response came back, the status attribute reads as 0 and that
                // goes out as "0 Status".
                connect(reply, &QNetworkReply::finished, this, [this, reply, socket = QPointer(socket)] {
                    reply->deleteLater();
                    if (socket)
                        answer(socket, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                               reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                               reply->readAll());
                });
            } else {
                answer(socket, 404, "text/plain", "not found");
            }
        }
    });
}

void PageHost::answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    // Content-Length marks where each response ends on a kept-alive connection, and no-store keeps
    // the browser from caching the page or API data.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    socket->write(head + body);
}

std::optional<PageMeasure> samplePage(PageHost& host, int idleMs) {
    if (host.pageUrl().isEmpty())
        return std::nullopt;
    // A cold start: a new profile, the client's main window size.
    Browser browser;
    PageMeasure measure;
    bool filled = false;
    QEventLoop loop;
    QElapsedTimer clock;
    // Only the first beacon counts; std::exchange turns later ones into no-ops. startMs runs from
    // just before browser.start, so it includes spawning the browser.
    QObject::connect(&host, &PageHost::filled, &loop, [&] {
        if (std::exchange(filled, true))
            return;
        measure.startMs = clock.elapsed();
        QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    });
    // If the browser exits early, the loop ends and running is false, so the sample yields
    // nullopt.
    QObject::connect(&browser.process(), &QProcess::finished, &loop, &QEventLoop::quit);
    // This timeout only ends the loop if no beacon came. After a beacon, the idle timer is already
    // running.
    QTimer::singleShot(kFilledWaitMs, &loop, [&] {
        if (!filled)
            loop.quit();
    });
    clock.start();
    if (!browser.start(host.pageUrl(), QSize(1280, 800)))
        return std::nullopt;
    loop.exec();

    // PSS is read while the tree is still alive, before stop ends it, and only for a run that
    // filled.
    const bool running = browser.running();
    if (filled && running)
        std::tie(measure.pssKib, measure.processes) = browser.pssKib();
    browser.stop();
    if (!filled || !running)
        return std::nullopt;
    return measure;
}

} // namespace tarnwick::bench
