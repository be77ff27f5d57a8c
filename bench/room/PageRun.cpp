// SPDX-License-Identifier: MIT
#include "PageRun.h"

#include "common/Browser.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace tarnwick::bench {
namespace {

// Gives the reason phrase for the status line. Statuses passed through from the service that are
// not listed here, such as 500, get the generic "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// The most records that one /records request returns. A larger count is clamped to this, so a page
// that wants more asks for several slices.
constexpr int kLargestSlice = 2000;

} // namespace

RoomPageHost::RoomPageHost(const RoomLines& lines, QJsonObject config, QUrl serviceOrigin, QObject* parent)
    : QObject(parent)
    , m_lines(lines)
    , m_config(std::move(config))
    , m_service(std::move(serviceOrigin)) {
    // If the resource cannot be opened, m_page stays empty, and "/" still answers 200 with an
    // empty body.
    QFile page(QStringLiteral(":/bench/room/page.html"));
    if (page.open(QIODevice::ReadOnly))
        m_page = page.readAll();
    // One newConnection signal can stand for several waiting connections, so the loop takes every
    // one of them.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system choose a free port. pageUrl reads that port back, and stays empty if
    // listening failed.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl RoomPageHost::pageUrl() const {
    if (!m_server.isListening())
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void RoomPageHost::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The buffer belongs to the readyRead lambda, so it lives exactly as long as the connection.
    // It holds bytes until a whole request has arrived. The loop below then handles each complete
    // request in it in turn, including several that arrive in one read.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            // Splitting on '\n' leaves a '\r' at the end of each line, which trimmed() removes
            // below.
            const QList<QByteArray> head = buffer->left(headEnd).split('\n');
            // The request line "GET /records?kind=mixed&from=0 HTTP/1.1" gives the method "GET"
            // and the target "/records?kind=mixed&from=0".
            const QList<QByteArray> line = head.value(0).trimmed().split(' ');
            request.method = line.value(0);
            request.target = line.value(1);
            for (qsizetype i = 1; i < head.size(); ++i) {
                const qsizetype colon = head[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(head[i].left(colon).trimmed().toLower(),
                                           head[i].mid(colon + 1).trimmed());
            }
            // With no Content-Length the length is 0, so a GET is complete at the blank line. For
            // example, a head ending at 120 with a length of 30 needs 154 buffered bytes.
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.body = buffer->mid(headEnd + 4, length);
            // Drops the consumed request so that the next loop pass starts at the following
            // request.
            buffer->remove(0, headEnd + 4 + length);
            handle(socket, request);
        }
    });
}

QByteArray RoomPageHost::records(const QUrl& target) const {
    const QUrlQuery query(target);
    const QString kind = query.queryItemValue(QStringLiteral("kind"));
    // Example: kind=mixed&from=10&count=3 gives mixed records 10, 11 and 12. A negative from
    // becomes 0, and the count is held to 0..2000.
    const int from = std::max(0, query.queryItemValue(QStringLiteral("from")).toInt());
    const int count = std::clamp(query.queryItemValue(QStringLiteral("count")).toInt(), 0, kLargestSlice);
    QJsonArray out;
    for (int i = from; i < from + count; ++i) {
        QByteArray record;
        if (kind == u"mixed")
            record = m_lines.mixedRecord(i);
        else if (kind == u"smiley")
            record = m_lines.smileyRecord(i);
        else if (kind == u"clear" && i == 0)
            record = m_lines.clearRecord(m_lines.people().first().name);
        if (!record.isEmpty())
            out.append(QString::fromUtf8(record));
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

void RoomPageHost::handle(QTcpSocket* socket, const Request& request) {
    const QUrl target(QString::fromLatin1(request.target));
    const QString path = target.path();
    if (request.method == "GET" && path == u"/") {
        answer(socket, 200, "text/html; charset=utf-8", m_page);
    } else if (request.method == "GET" && path == u"/config") {
        answer(socket, 200, "application/json", QJsonDocument(m_config).toJson(QJsonDocument::Compact));
    } else if (request.method == "GET" && path == u"/records") {
        answer(socket, 200, "application/json", records(target));
    } else if (request.method == "GET" && path.startsWith(u"/api/")) {
        // The target is a path with a query, so resolving it keeps the service's scheme, host and
        // port and takes the path and query from the page.
        QNetworkRequest forward(m_service.resolved(target));
        if (request.headers.contains("authorization"))
            forward.setRawHeader("Authorization", request.headers.value("authorization"));
        QNetworkReply* reply = m_network.get(forward);
        // The browser may close the connection before the service answers. The QPointer then
        // becomes null and the reply is dropped unanswered. deleteLater waits for the event loop,
        // so reading the reply below is still valid.
        connect(reply, &QNetworkReply::finished, this, [reply, socket = QPointer(socket)] {
            reply->deleteLater();
            if (socket)
                answer(socket, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                       reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll());
        });
    } else if (request.method == "POST" && path.startsWith(u"/mark/")) {
        // "/mark/half" gives the mark "half". The page gets no answer until a receiver calls the
        // callback, which is what holds the page at the mark.
        emit marked(path.mid(6), [socket = QPointer(socket)] {
            if (socket)
                answer(socket, 204, {}, {});
        });
    } else if (request.method == "POST" && path == u"/result") {
        // Answered before emitting, because finished ends runPage's loop and the browser is
        // stopped straight after.
        answer(socket, 204, {}, {});
        emit finished(QJsonDocument::fromJson(request.body).object());
    } else {
        answer(socket, 404, "text/plain", "not found");
    }
}

// A Content-Type header is left out when empty, as for 204. Content-Length is always sent, so the
// browser can tell where the body ends on a connection that stays open.
void RoomPageHost::answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    socket->write(head + body);
}

// Returns nothing when the host is not listening, when the browser does not start, or when the
// loop ends without a result. The loop ends on the page's result, on the browser process exiting,
// or on the timeout. Every connection uses the loop as its context, so they are all dropped when
// this returns.
std::optional<PageFigures> runPage(RoomPageHost& host, QSize window, int timeoutMs) {
    if (host.pageUrl().isEmpty())
        return std::nullopt;
    Browser browser;
    PageFigures figures;
    bool done = false;
    QEventLoop loop;
    QObject::connect(&host, &RoomPageHost::marked, &loop,
                     [&](const QString& name, const std::function<void()>& answer) {
                         // Reads the browser's memory while the page waits at the mark, then
                         // releases the page.
                         figures.pss.insert(name, browser.pssKib());
                         answer();
                     });
    QObject::connect(&host, &RoomPageHost::finished, &loop, [&](const QJsonObject& result) {
        figures.result = result;
        done = true;
        loop.quit();
    });
    QObject::connect(&browser.process(), &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!browser.start(host.pageUrl(), window))
        return std::nullopt;
    loop.exec();
    // Stops the browser on every path out of the loop, whether or not a result came.
    browser.stop();
    if (!done)
        return std::nullopt;
    return figures;
}

} // namespace tarnwick::bench
