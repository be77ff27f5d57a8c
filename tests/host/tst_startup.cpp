// SPDX-License-Identifier: MIT
// The executables themselves, started as processes: what they print and how they exit.
#include "Version.h"

#include <QProcess>
#include <QTest>

namespace {

// An exit code of -1 with empty out and err marks a run that timed out or crashed.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the executables start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A crash is treated the same as a timeout. kill() followed by waitForFinished() ensures no
    // child process outlives the call.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void emptyCompiledSettingsStopTheStart() {
        const Run result = run(QStringLiteral(TARNWICK_STARTUP_PROBE), {});
        QCOMPARE(result.exitCode, 101);
        const QStringList lines = result.err.split(u'\n');
        const qsizetype header = lines.indexOf(QStringLiteral("Invalid environment configuration:"));
        QVERIFY2(header >= 0, qPrintable(result.err));
        // One line per refused key, in the schema's order; empty devtools and sales room pass.
        QCOMPARE(lines.size(), header + 6);
        QVERIFY2(lines[header + 1].startsWith(QStringLiteral("  - APP_ENV: ")), qPrintable(result.err));
        QVERIFY2(lines[header + 2].startsWith(QStringLiteral("  - API_TIMEOUT_MS: ")),
                 qPrintable(result.err));
        // The empty line after the two key lines ends the list, so exactly two keys are refused.
        QCOMPARE(lines[header + 3], QString());
    }

    void versionIsTheProjectVersion() {
        const Run result = run(QStringLiteral(TARNWICK_EXECUTABLE), {QStringLiteral("--version")});
        QCOMPARE(result.exitCode, 0);
        // Standard output must match exactly: the name, the build's version and a single newline.
        QCOMPARE(result.out, QStringLiteral("Tarnwick " TARNWICK_VERSION "\n"));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
