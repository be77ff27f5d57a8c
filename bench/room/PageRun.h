// SPDX-License-Identifier: MIT
#pragma once

#include "ClientRun.h"
#include "Lines.h"

#include <QHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSize>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <optional>

class QTcpSocket;

namespace tarnwick::bench {

/// The reference page's own origin on 127.0.0.1. It serves the page and its settings, hands out
/// the plan's records in slices (made on demand from their numbers, as the client makes them),
/// forwards picture requests with their Authorization header to the local service, holds the
/// page's marks until the memory has been read, and takes the page's result.
class RoomPageHost : public QObject {
    Q_OBJECT

public:
    RoomPageHost(const RoomLines& lines, QJsonObject config, QUrl serviceOrigin, QObject* parent = nullptr);

    /// "http://127.0.0.1:port/"; empty when it could not listen.
    QUrl pageUrl() const;

signals:
    /// The page reached a point where memory is read; it waits until `answer` is called.
    void marked(const QString& name, const std::function<void()>& answer);
    void finished(const QJsonObject& result);

private:
    struct Request {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; ///< names in lower case
        QByteArray body;
    };
    void serve(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const Request& request);
    QByteArray records(const QUrl& target) const;
    static void answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body);

    const RoomLines& m_lines;
    QJsonObject m_config;
    QUrl m_service;
    QTcpServer m_server;
    QNetworkAccessManager m_network;
    QByteArray m_page;
};

/// What the page measured, with the browser's memory at the marks.
struct PageFigures {
    QJsonObject result;
    QHash<QString, std::pair<qint64, int>> pss; ///< by mark: KiB and processes
};

/// One run of the page in a fresh browser: from its start to its result.
std::optional<PageFigures> runPage(RoomPageHost& host, QSize window, int timeoutMs);

} // namespace tarnwick::bench
