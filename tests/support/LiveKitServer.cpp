// SPDX-License-Identifier: MIT
#include "LiveKitServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#ifndef TARNWICK_LIVEKIT_SERVER
// With no build-time path, `binary()` is empty unless the environment variable is set, and
// `available()` is then false.
#define TARNWICK_LIVEKIT_SERVER ""
#endif

namespace tarnwick::test {

namespace {

// Free ports are found by binding port 0 and letting go just before the server starts; the window
// where another process could take them is short enough for tests.
quint16 freeTcpPort() {
    QTcpServer probe;
    // The probe closes when it goes out of scope, which frees the port again. 0 stands for
    // failure, and `start` checks for it.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (auto& b : raw)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // Each byte becomes two hex digits, so 24 bytes give 48 characters.
    return QString::fromLatin1(raw.toHex());
}

// The server reads flags from these too; a developer's shell must not change a test's server.
void clearServerEnvironment(QProcessEnvironment& env) {
    // `keys()` returns a list taken beforehand, so removing entries does not disturb this loop.
    for (const QString& key : env.keys()) {
        if (key.startsWith(u"LIVEKIT_") || key == u"NODE_IP" || key == u"UDP_PORT" ||
            key.startsWith(u"REDIS_"))
            env.remove(key);
    }
}

} // namespace

LiveKitServer::LiveKitServer() = default;

LiveKitServer::~LiveKitServer() {
    stop();
}

QString LiveKitServer::binary() {
    const QString fromEnv = qEnvironmentVariable("TARNWICK_LIVEKIT_SERVER");
    return fromEnv.isEmpty() ? QStringLiteral(TARNWICK_LIVEKIT_SERVER) : fromEnv;
}

bool LiveKitServer::available() {
    const QFileInfo info(binary());
    return !binary().isEmpty() && info.isFile() && info.isExecutable();
}

QString LiveKitServer::missingMessage() {
    return QStringLiteral("no LiveKit server at '%1': build it with "
                          "`source scripts/lib.sh; ensure_livekit_server` or set TARNWICK_LIVEKIT_SERVER")
        .arg(binary());
}

bool LiveKitServer::start(int timeoutMs) {
    // Any earlier process is stopped first, so a second `start` brings up a fresh server with new
    // ports and a new secret.
    stop();
    m_failure.clear();
    if (!available()) {
        m_failure = missingMessage();
        return false;
    }
    // The temporary folder is created with the object; `isValid()` is false when that failed.
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the server's config");
        return false;
    }

    m_port = freeTcpPort();
    const quint16 tcpPort = freeTcpPort();
    // UDP is a separate port space, so its number may equal a TCP one without a clash.
    const quint16 udpPort = freeUdpPort();
    // Each TCP probe is released before the next one runs, so the system can hand back the same
    // port twice; the equality check catches that.
    if (m_port == 0 || tcpPort == 0 || udpPort == 0 || m_port == tcpPort) {
        m_failure = QStringLiteral("no free loopback ports");
        return false;
    }
    m_apiKey = QStringLiteral("tarnwick-test");
    m_apiSecret = randomHex(24); // the server wants at least 32 characters

    const QString config = QStringLiteral("port: %1\n"
                                          "bind_addresses: [\"127.0.0.1\"]\n"
                                          "keys:\n"
                                          "  %2: %3\n"
                                          "rtc:\n"
                                          "  tcp_port: %4\n"
                                          "  udp_port: %5\n"
                                          "  use_external_ip: false\n"
                                          "  node_ip: 127.0.0.1\n"
                                          "  enable_loopback_candidate: true\n"
                                          "  interfaces:\n"
                                          "    includes: [\"lo\"]\n"
                                          "room:\n"
                                          "  empty_timeout: 30\n"
                                          "  departure_timeout: 5\n"
                                          "logging:\n"
                                          "  level: info\n"
                                          "  pion_level: error\n")
                               .arg(m_port)
                               .arg(m_apiKey, m_apiSecret)
                               .arg(tcpPort)
                               .arg(udpPort);
    // Lives in `m_dir`, which is deleted together with this object.
    const QString configPath = m_dir.filePath(QStringLiteral("livekit.yaml"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_failure = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    file.close();

    m_process = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    clearServerEnvironment(env);
    m_process->setProcessEnvironment(env);
    // Both output streams go to one file, which `log()` reads back.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
    m_process->start(binary(), {QStringLiteral("--config"), configPath});
    // This only confirms the process launched, not that it listens; the loop below waits for that.
    if (!m_process->waitForStarted(5000)) {
        m_failure = QStringLiteral("the server did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }

    // `ready()` can block for up to about two seconds, so the loop may run somewhat past
    // `timeoutMs`.
    const QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (m_process->state() != QProcess::Running) {
            // The message keeps only the last 4000 bytes of the log.
            m_failure = QStringLiteral("the server exited (%1); its log:\n%2")
                            .arg(m_process->exitCode())
                            .arg(QString::fromUtf8(log().right(4000)));
            // The process has already exited, so it is dropped without `stop`. The timeout path
            // below calls `stop` because the process is still running there.
            m_process.reset();
            return false;
        }
        if (deadline.hasExpired()) {
            m_failure = QStringLiteral("the server did not answer GET / within %1 ms; its log:\n%2")
                            .arg(timeoutMs)
                            .arg(QString::fromUtf8(log().right(4000)));
            stop();
            return false;
        }
        // Bounded by the deadline above; the process gives no other sign that it is ready.
        QThread::msleep(100);
    }
    return true;
}

bool LiveKitServer::ready() const {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(500))
        return false;
    // `Connection: close` asks the server to end the connection after its answer.
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    if (!socket.waitForBytesWritten(500))
        return false;
    QByteArray reply;
    // Reads until the status line is complete, or until a full second passes with no data.
    while (!reply.contains("\r\n") && socket.waitForReadyRead(1000))
        reply += socket.readAll();
    // Only the status line is checked; any other status, or HTTP/1.0, counts as not ready.
    return reply.startsWith("HTTP/1.1 200");
}

void LiveKitServer::stop() {
    if (!m_process)
        return;
    // The first signal waits for participants to leave (and may wait for good); the second one
    // stops the server at once.
    for (int attempt = 0; attempt < 2 && m_process->state() != QProcess::NotRunning; ++attempt) {
        m_process->terminate();
        m_process->waitForFinished(attempt == 0 ? 300 : 3000);
    }
    // Both terminate requests went unanswered, so the process is killed.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    m_process.reset();
}

bool LiveKitServer::running() const {
    // False after `stop`, because `m_process` is reset there.
    return m_process && m_process->state() == QProcess::Running;
}

QUrl LiveKitServer::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

QUrl LiveKitServer::httpUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QByteArray LiveKitServer::log() const {
    QFile file(m_dir.filePath(QStringLiteral("server.log")));
    // Empty when the file cannot be opened, for example before any `start`.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tarnwick::test
