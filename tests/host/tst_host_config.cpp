// SPDX-License-Identifier: MIT
#include "Version.h"
#include "host/HostConfig.h"
#include "host/updater/SemVer.h"

#include <QTest>

using namespace tarnwick;

namespace {

// A fixed, well-formed id, used wherever a row needs a valid sales room.
const char* const kSalesRoom = "01a0c9a2-ad82-793b-bb11-deabc7252f6a";

// Each problem text begins with its key before the first colon, so "APP_ENV: …" yields "APP_ENV";
// order is kept for the comparison.
QStringList problemKeys(const SettingsError& error) {
    QStringList keys;
    for (const QString& problem : error.problems)
        keys << problem.section(u':', 0, 0);
    return keys;
}

} // namespace

class HostConfigTest : public QObject {
    Q_OBJECT

private slots:
    void buildsOnItsOwnThread() {
        const auto config = buildHostConfigOnThread(compiledSettings());
        // On failure, the error text is printed; on success, an empty message is passed.
        QVERIFY2(config, qPrintable(config ? QString() : config.error()));
    }

    void versionIsTheProjectVersion() {
        const auto config = buildHostConfig(compiledSettings());
        QVERIFY(config);
        QCOMPARE(config->productVersion, QStringLiteral(TARNWICK_VERSION));
        QCOMPARE(config->constants.version, QStringLiteral(TARNWICK_VERSION));
        // The updater compares offers against it, so it must read as a semantic version.
        QVERIFY(SemVer::parse(config->productVersion));
    }

    void invalidSettingsGiveTheReport() {
        RawSettings raw = compiledSettings();
        // An http address in the WebSocket field fails validation. The report starts with its
        // fixed heading and lists WS_URL first.
        raw.wsUrl = QStringLiteral("http://x");
        const auto config = buildHostConfigOnThread(raw);
        QVERIFY(!config);
        QVERIFY(config.error().startsWith(QStringLiteral("Invalid environment configuration:\n  - WS_URL:")));
    }

    // A build's cache strings are always given; empty text is validated, never read as "not given".
    void emptyCompiledTextIsValidatedAsGiven_data() {
        // Columns are byte arrays passed through constData. A null QByteArray still yields a
        // pointer to "\0", so every setting arrives as given text, here empty.
        QTest::addColumn<QByteArray>("appEnv");
        QTest::addColumn<QByteArray>("timeout");
        QTest::addColumn<QByteArray>("devtools");
        QTest::addColumn<QByteArray>("salesRoom");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<bool>("salesRoomGiven"); // when valid

        // Empty environment and time-out are errors, reported in that order. Empty devtools and
        // sales room are allowed, and the sales room then counts as absent.
        QTest::newRow("all empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                   << QStringList{"APP_ENV", "API_TIMEOUT_MS"} << false;
        QTest::newRow("empty environment") << QByteArray() << QByteArray("15000") << QByteArray("false")
                                           << QByteArray(kSalesRoom) << QStringList{"APP_ENV"} << true;
        QTest::newRow("empty time-out") << QByteArray("production") << QByteArray() << QByteArray("false")
                                        << QByteArray(kSalesRoom) << QStringList{"API_TIMEOUT_MS"} << true;
        QTest::newRow("empty devtools and sales room")
            << QByteArray("development") << QByteArray("15000") << QByteArray() << QByteArray()
            << QStringList{} << false;
        // A sales room of only blanks is also treated as not given.
        QTest::newRow("blank sales room")
            << QByteArray("staging") << QByteArray("20000") << QByteArray("true") << QByteArray("   ")
            << QStringList{} << false;
    }
    void emptyCompiledTextIsValidatedAsGiven() {
        QFETCH(QByteArray, appEnv);
        QFETCH(QByteArray, timeout);
        QFETCH(QByteArray, devtools);
        QFETCH(QByteArray, salesRoom);
        QFETCH(QStringList, problems);
        QFETCH(bool, salesRoomGiven);
        const RawSettings raw = settingsFromText({
            .apiBaseUrl = "http://127.0.0.1:5080/api/v1",
            .wsUrl = "ws://127.0.0.1:5080/ws",
            .appEnv = appEnv.constData(),
            .apiTimeoutMs = timeout.constData(),
            .enableDevtools = devtools.constData(),
            .salesRoomId = salesRoom.constData(),
        });
        const auto settings = validateSettings(raw);
        if (!problems.isEmpty()) {
            QVERIFY(!settings);
            // The keys must match in both content and order.
            QCOMPARE(problemKeys(settings.error()), problems);
            return;
        }
        QVERIFY2(settings, qPrintable(settings ? QString() : settings.error().message()));
        // Devtools are on only for the exact text "true"; empty text gives false.
        QCOMPARE(settings->enableDevtools, devtools == "true");
        QCOMPARE(settings->salesRoomId.has_value(), salesRoomGiven);
    }
};

QTEST_GUILESS_MAIN(HostConfigTest)
#include "tst_host_config.moc"
