// SPDX-License-Identifier: MIT
#include "foundation/settings/Settings.h"

#include <QTest>

using namespace tarnwick;

namespace {

// Builds a raw settings set in which every field holds a value the validator accepts. Each test
// can then spoil one field and blame any failure on that field alone.
RawSettings valid() {
    return RawSettings{
        .apiBaseUrl = QStringLiteral("https://api.example.test/api/v1"),
        .wsUrl = QStringLiteral("wss://api.example.test/ws"),
        .appEnv = QStringLiteral("production"),
        .apiTimeoutMs = QStringLiteral("15000"),
        .enableDevtools = QStringLiteral("false"),
        .salesRoomId = QStringLiteral("01a0c9a2-ad82-793b-bb11-deabc7252f6a"),
    };
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Checks that text input becomes typed values: the URL string becomes a QUrl, "15000" becomes
    // the integer 15000, and env "production" with devtools "false" reads as production with
    // devtools off.
    void acceptsTheReleaseValues() {
        const auto settings = validateSettings(valid());
        QVERIFY(settings);
        QCOMPARE(settings->apiBaseUrl, QUrl(QStringLiteral("https://api.example.test/api/v1")));
        QCOMPARE(settings->apiTimeoutMs, 15000);
        QCOMPARE(settings->salesRoomId, QStringLiteral("01a0c9a2-ad82-793b-bb11-deabc7252f6a"));
        QVERIFY(settings->isProduction());
        QVERIFY(!settings->devtoolsEnabled());
    }

    // Only the two URLs are given. Every other field is left absent and must take its default: a
    // timeout of 15000, the development environment, the devtools flag off and no sales room id.
    void defaultsFillAbsentValues() {
        const auto settings =
            validateSettings(RawSettings{.apiBaseUrl = QStringLiteral("http://127.0.0.1:1/api/v1"),
                                         .wsUrl = QStringLiteral("ws://127.0.0.1:1/ws")});
        QVERIFY(settings);
        QCOMPARE(settings->apiTimeoutMs, 15000);
        QVERIFY(settings->isDevelopment());
        QVERIFY(!settings->enableDevtools);
        QVERIFY(!settings->salesRoomId);
    }

    // Each row names the field to spoil, the bad text to put in it, and the single problem line
    // expected back. Every problem line starts with the variable name and a colon.
    void rejectsBadValues_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("relative api url") << "api"
                                          << "/api/v1"
                                          << "API_BASE_URL: API_BASE_URL must be an absolute URL";
        QTest::newRow("http websocket") << "ws"
                                        << "https://x/ws"
                                        << "WS_URL: WS_URL must start with ws:// or wss://";
        QTest::newRow("unknown env") << "env"
                                     << "test"
                                     << "APP_ENV: Invalid enum value. Expected 'development' | 'staging' | "
                                        "'production', received 'test'";
        // Zero and a negative number give the same message, so the lower bound is exclusive and
        // only values of 1 or more pass.
        QTest::newRow("zero timeout") << "timeout"
                                      << "0"
                                      << "API_TIMEOUT_MS: Number must be greater than 0";
        QTest::newRow("negative timeout") << "timeout"
                                          << "-5"
                                          << "API_TIMEOUT_MS: Number must be greater than 0";
        // "1.5" is read as a number but rejected as not an integer, while "soon" is not a number
        // at all, so the two cases give different messages.
        QTest::newRow("fraction timeout") << "timeout"
                                          << "1.5"
                                          << "API_TIMEOUT_MS: Expected integer, received float";
        QTest::newRow("text timeout") << "timeout"
                                      << "soon"
                                      << "API_TIMEOUT_MS: Expected number, received nan";
        QTest::newRow("sales room not uuid") << "sales"
                                             << "sales"
                                             << "SALES_ROOM_ID: SALES_ROOM_ID must be a room id (UUID)";
    }
    // Starts from the valid set and overwrites only the field the row names. Comparing against a
    // one-element list shows that a single bad field yields exactly one problem, with no knock-on
    // errors.
    void rejectsBadValues() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        RawSettings raw = valid();
        if (field == u"api")
            raw.apiBaseUrl = value;
        if (field == u"ws")
            raw.wsUrl = value;
        if (field == u"env")
            raw.appEnv = value;
        if (field == u"timeout")
            raw.apiTimeoutMs = value;
        if (field == u"sales")
            raw.salesRoomId = value;
        const auto settings = validateSettings(raw);
        QVERIFY(!settings);
        QCOMPARE(settings.error().problems, QStringList{problem});
    }

    // A sales room id of only spaces is trimmed to nothing and treated as absent, not as a bad
    // UUID, so validation succeeds.
    void blankSalesRoomCountsAsAbsent() {
        RawSettings raw = valid();
        raw.salesRoomId = QStringLiteral("   ");
        const auto settings = validateSettings(raw);
        QVERIFY(settings);
        QVERIFY(!settings->salesRoomId);
    }

    // The flag must be exactly lowercase "true"; "TRUE" and "1" leave devtools off. Production
    // switches devtools off even with "true". The threshold is Debug when devtools are on, Info in
    // development without them, and Warn in production.
    void devtoolsNeedExactlyTrueAndNotProduction_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("threshold");
        QTest::newRow("dev true") << "development"
                                  << "true" << true << int(LogLevel::Debug);
        QTest::newRow("dev TRUE") << "development"
                                  << "TRUE" << false << int(LogLevel::Info);
        QTest::newRow("dev 1") << "development"
                               << "1" << false << int(LogLevel::Info);
        QTest::newRow("staging true") << "staging"
                                      << "true" << true << int(LogLevel::Debug);
        QTest::newRow("production true") << "production"
                                         << "true" << false << int(LogLevel::Warn);
    }
    // The devtools flag and the log threshold are both read from one validated result, so the
    // threshold follows from the environment and the flag together.
    void devtoolsNeedExactlyTrueAndNotProduction() {
        QFETCH(QString, env);
        QFETCH(QString, flag);
        QFETCH(bool, enabled);
        QFETCH(int, threshold);
        RawSettings raw = valid();
        raw.appEnv = env;
        raw.enableDevtools = flag;
        const auto settings = validateSettings(raw);
        QVERIFY(settings);
        QCOMPARE(settings->devtoolsEnabled(), enabled);
        QCOMPARE(int(settings->logThreshold()), threshold);
    }

    // reset() makes the API URL absent, which gives "Required", and the sales room id is spoiled
    // as well. Both problems appear in one message in schema order, not in the order they were set
    // here, followed by a blank line and a hint.
    void reportsEveryProblemInSchemaOrder() {
        RawSettings raw = valid();
        raw.salesRoomId = QStringLiteral("nope");
        raw.apiBaseUrl.reset();
        const auto settings = validateSettings(raw);
        QVERIFY(!settings);
        QCOMPARE(settings.error().message(),
                 QStringLiteral("Invalid environment configuration:\n"
                                "  - API_BASE_URL: Required\n"
                                "  - SALES_ROOM_ID: SALES_ROOM_ID must be a room id (UUID)\n\n"
                                "Copy .env.example to .env.development and fill it in."));
    }
};

// The settings need no GUI, so a core application is enough to run the tests.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
