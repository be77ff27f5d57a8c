// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace tarnwick::test {

/// A LiveKit media server of its own for one test: the binary scripts/lib.sh's
/// ensure_livekit_server builds, started on free loopback ports with a generated config and a
/// random key, stopped by the destructor. Tests skip when `available()` is false:
///   LiveKitServer server;
///   if (!LiveKitServer::available()) QSKIP(qPrintable(LiveKitServer::missingMessage()));
///   QVERIFY2(server.start(), qPrintable(server.failure()));
class LiveKitServer {
public:
    LiveKitServer();
    ~LiveKitServer();
    LiveKitServer(const LiveKitServer&) = delete;
    LiveKitServer& operator=(const LiveKitServer&) = delete;

    /// The binary: $TARNWICK_LIVEKIT_SERVER, else the one the build was configured with.
    static QString binary();
    static bool available();
    /// Why `available()` is false, and how to get the binary.
    static QString missingMessage();

    /// Starts the server and waits until it answers GET / with 200 (at most `timeoutMs`).
    bool start(int timeoutMs = 30000);
    /// Stops the server (also done by the destructor).
    void stop();
    bool running() const;
    /// What went wrong in `start`, with the end of the server's log.
    QString failure() const { return m_failure; }

    QUrl url() const;     ///< ws://127.0.0.1:port, for clients
    QUrl httpUrl() const; ///< http://127.0.0.1:port, for the server API (Twirp)
    QString apiKey() const { return m_apiKey; }
    QString apiSecret() const { return m_apiSecret; }
    /// The server's output so far.
    QByteArray log() const;

private:
    bool ready() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_apiKey;
    QString m_apiSecret;
    quint16 m_port = 0;
    QString m_failure;
};

} // namespace tarnwick::test
