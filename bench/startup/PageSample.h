// SPDX-License-Identifier: MIT
#pragma once

#include "common/Browser.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QUrl>
#include <optional>

class QTcpSocket;

namespace tarnwick::bench {

/// The reference page's own origin on 127.0.0.1: it serves the page, forwards the page's API
/// requests to the local service (which sends no CORS headers, so the page must stay on one
/// origin), and takes the page's "filled" beacon.
class PageHost : public QObject {
    Q_OBJECT

public:
    explicit PageHost(QUrl serviceOrigin, QObject* parent = nullptr);

    /// "http://127.0.0.1:port/"; empty when it could not listen.
    QUrl pageUrl() const;

signals:
    void filled();

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body);

    QUrl m_service;
    QTcpServer m_server;
    QNetworkAccessManager m_network;
    QByteArray m_page;
};

struct PageMeasure {
    qint64 startMs = 0; ///< from spawning the browser to the beacon
    qint64 pssKib = 0;  ///< the whole browser process tree, once idle
    int processes = 0;
};

/// One cold start of the browser on the reference page, with a fresh profile: time to the
/// beacon, then after `idleMs` the PSS of every process it started; then it is killed.
std::optional<PageMeasure> samplePage(PageHost& host, int idleMs);

} // namespace tarnwick::bench
