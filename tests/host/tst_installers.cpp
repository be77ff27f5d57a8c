// SPDX-License-Identifier: MIT
#include "host/updater/AppImageInstaller.h"
#include "host/updater/MsiInstaller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// Fails if the file cannot be opened or a short write occurs. The file is closed before
// permissions are set, and an empty permission set leaves the defaults alone.
bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Owner rwx, group r-x, others r-x: octal 0755.
constexpr auto kMode0755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::ExeOther;

} // namespace

class InstallersTest : public QObject {
    Q_OBJECT

private slots:
    // The running image starts as owner read and write only. After install, it holds the new bytes
    // and mode 0755, so install replaces both content and mode.
    void appImageIsReplacedWhole() {
        QTemporaryDir dir;
        const QString running = dir.filePath(QStringLiteral("Tarnwick.AppImage"));
        const QString download = dir.filePath(QStringLiteral("download"));
        QVERIFY(writeFile(running, "old image", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(writeFile(download, "new image"));

        AppImageInstaller installer(running);
        // waitFor drives the event loop until the coroutine's result is ready.
        const auto installed = QCoro::waitFor(installer.install(download));
        QVERIFY2(installed, qPrintable(installed ? QString() : installed.error()));
        QCOMPARE(readFile(running), QByteArray("new image"));
        // QFile reports the owner's bits twice (as owner and as user); only the owner's count here.
        QCOMPARE(QFile(running).permissions() &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 kMode0755);
        // Nothing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("Tarnwick.AppImage"), QStringLiteral("download")}));
    }

    void withoutAnAppImageNothingIsInstalled() {
        QTemporaryDir dir;
        const QString download = dir.filePath(QStringLiteral("download"));
        QVERIFY(writeFile(download, "new image"));
        // No path means this copy does not run from an AppImage, so install must refuse with the
        // exact message.
        AppImageInstaller installer(std::nullopt);
        const auto installed = QCoro::waitFor(installer.install(download));
        QVERIFY(!installed);
        QCOMPARE(
            installed.error(),
            QStringLiteral("updates install only into an AppImage, and this copy does not run from one"));
    }

    void msiexecRunsPassivelyWithAnArgumentList_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error"); // empty: installed
        // Windows Installer's codes go beyond what a POSIX exit status holds, so only small ones here.
        QTest::newRow("installed") << 0 << "";
        QTest::newRow("failed") << 1 << "the installer ended with code 1";
        QTest::newRow("other code") << 127 << "the installer ended with code 127";
    }
    void msiexecRunsPassivelyWithAnArgumentList() {
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // A stand-in for msiexec that writes down its arguments one per line.
        const QString arguments = dir.filePath(QStringLiteral("arguments"));
        const QString msiexec = dir.filePath(QStringLiteral("msiexec"));
        // The script prints each argument on its own line into the arguments file and exits with
        // the row's code; it needs /bin/sh.
        QVERIFY(writeFile(msiexec,
                          QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                              .arg(arguments)
                              .arg(exitCode)
                              .toUtf8(),
                          kMode0755));
        // The package name has a space, a semicolon and $( ). The recorded argument must still
        // equal the whole path, so it reached msiexec as one argument, with no word splitting or
        // command substitution.
        const QString package = dir.filePath(QStringLiteral("Tarnwick 0.4.0; $(echo x).msi"));
        QVERIFY(writeFile(package, "msi"));

        MsiInstaller installer(msiexec);
        const auto installed = QCoro::waitFor(installer.install(package));
        // A zero exit means success; any other code must produce the exact message with that
        // number.
        QCOMPARE(installed ? QString() : installed.error(), error);
        // The arguments must be exactly /i, the package, /passive and /norestart, in that order.
        QCOMPARE(QString::fromUtf8(readFile(arguments)).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("/i"), package, QStringLiteral("/passive"),
                              QStringLiteral("/norestart")}));
    }

    void aMissingMsiexecIsAnError() {
        // A program path that does not exist makes the process fail to start, and the error keeps
        // its fixed prefix.
        MsiInstaller installer(QStringLiteral("/nonexistent/msiexec"));
        const auto installed = QCoro::waitFor(installer.install(QStringLiteral("/tmp/x.msi")));
        QVERIFY(!installed);
        QVERIFY(installed.error().startsWith(QStringLiteral("the installer did not start: ")));
    }
};

QTEST_GUILESS_MAIN(InstallersTest)
#include "tst_installers.moc"
