// SPDX-License-Identifier: MIT
#include "PageSample.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick::bench {
namespace {

constexpr int kFilledWaitMs = 60000;
const QString kBrowser = QStringLiteral("chromium");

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

#ifdef Q_OS_LINUX
// Parent of every process now, by process id.
QHash<int, int> parents() {
    QHash<int, int> parentOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …", where the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, fields[1].toInt());
    }
    return parentOf;
}

QSet<int> childrenOfSelf() {
    QSet<int> children;
    const auto parentOf = parents();
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        if (it.value() == getpid())
            children.insert(it.key());
    }
    return children;
}

// The browser and everything below it, with the helpers it left to us (orphans we adopted), but
// none of the processes we had before it started.
QList<int> browserProcesses(int browser, const QSet<int>& before) {
    const auto parentOf = parents();
    QList<int> found{browser};
    for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
        if (it.value() == getpid() && it.key() != browser && !before.contains(it.key()))
            found << it.key();
    }
    for (qsizetype next = 0; next < found.size(); ++next) {
        for (auto it = parentOf.constBegin(); it != parentOf.constEnd(); ++it) {
            if (it.value() == found[next] && !found.contains(it.key()))
                found << it.key();
        }
    }
    return found;
}

qint64 pssKib(int pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void stop(QProcess& browser, const QSet<int>& before) {
    if (browser.state() == QProcess::NotRunning)
        return;
    const QList<int> processes = browserProcesses(static_cast<int>(browser.processId()), before);
    for (const int pid : processes)
        ::kill(pid, SIGKILL);
    browser.waitForFinished(10000);
    // Helpers whose parent died first are ours now: reap them.
    for (const int pid : childrenOfSelf()) {
        if (!before.contains(pid))
            ::waitpid(pid, nullptr, 0);
    }
}
#endif

} // namespace

PageHost::PageHost(QUrl serviceOrigin, QObject* parent)
    : QObject(parent)
    , m_service(std::move(serviceOrigin)) {
    QFile page(QStringLiteral(":/bench/page.html"));
    if (page.open(QIODevice::ReadOnly))
        m_page = page.readAll();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl PageHost::pageUrl() const {
    if (!m_server.isListening())
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void PageHost::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    // The page sends GET requests only, so a request ends with its header.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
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
                QNetworkReply* reply =
                    m_network.get(QNetworkRequest(m_service.resolved(QUrl(QString::fromLatin1(target)))));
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
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    socket->write(head + body);
}

bool browserAvailable() {
#ifdef Q_OS_LINUX
    return !QStandardPaths::findExecutable(kBrowser).isEmpty();
#else
    return false;
#endif
}

void adoptOrphans() {
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

std::optional<PageMeasure> samplePage(PageHost& host, int idleMs) {
#ifdef Q_OS_LINUX
    const QTemporaryDir profile;
    if (!profile.isValid() || host.pageUrl().isEmpty())
        return std::nullopt;
    const QSet<int> before = childrenOfSelf();
    QProcess browser;
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.setStandardErrorFile(QProcess::nullDevice());
    // A cold start: a new profile, no GPU, nothing that would fetch or set up anything besides
    // the page. The window has the client's main window size. As root it only runs unsandboxed.
    const QStringList arguments{
        QStringLiteral("--headless=new"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-sandbox"),
        QStringLiteral("--user-data-dir=") + profile.path(),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--window-size=1280,800"),
        host.pageUrl().toString(),
    };

    PageMeasure measure;
    bool filled = false;
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&host, &PageHost::filled, &loop, [&] {
        if (std::exchange(filled, true))
            return;
        measure.startMs = clock.elapsed();
        QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    });
    QObject::connect(&browser, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kFilledWaitMs, &loop, [&] {
        if (!filled)
            loop.quit();
    });
    clock.start();
    browser.start(kBrowser, arguments);
    loop.exec();

    const bool running = browser.state() == QProcess::Running;
    if (filled && running) {
        for (const int pid : browserProcesses(static_cast<int>(browser.processId()), before)) {
            measure.pssKib += pssKib(pid);
            ++measure.processes;
        }
    }
    stop(browser, before);
    if (!filled || !running)
        return std::nullopt;
    return measure;
#else
    Q_UNUSED(host);
    Q_UNUSED(idleMs);
    return std::nullopt;
#endif
}

} // namespace tarnwick::bench
