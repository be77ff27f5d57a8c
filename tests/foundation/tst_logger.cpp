// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "foundation/logging/Logger.h"

#include <QJsonObject>
#include <QTest>

using namespace tarnwick;

// Checks logger scope names, the level threshold and the console line format.
class LoggerTest : public QObject {
    Q_OBJECT

private slots:
    // A child adds its segment after a colon; roomHub is a root scope with no "app" prefix.
    void childScopesJoinWithColons() {
        QCOMPARE(Logger::app().child(u"query").scope(), QStringLiteral("app:query"));
        QCOMPARE(Logger::app().child(u"store").child(u"persist").scope(),
                 QStringLiteral("app:store:persist"));
        QCOMPARE(Logger::roomHub().scope(), QStringLiteral("room-hub"));
    }

    // With the threshold at Warn, debug and info are dropped and each kept line reads "[scope]
    // message".
    void dropsLinesBelowTheThreshold() {
        test::LogCapture capture;
        logging::setThreshold(LogLevel::Warn);
        const Logger log = Logger::app().child(u"x");
        log.debug(QStringLiteral("d"));
        log.info(QStringLiteral("i"));
        log.warn(QStringLiteral("w"));
        log.error(QStringLiteral("e"));
        QCOMPARE(capture.lines(), (QStringList{QStringLiteral("[app:x] w"), QStringLiteral("[app:x] e")}));
    }

    // Context is appended as compact JSON after a space only when present.
    void consoleLineShowsContextOnlyWhenGiven() {
        QCOMPARE(logging::consoleLine({LogLevel::Info, QStringLiteral("app:bootstrap"),
                                       QStringLiteral("Application bootstrapped"), std::nullopt}),
                 QStringLiteral("[app:bootstrap] Application bootstrapped"));
        QCOMPARE(logging::consoleLine({LogLevel::Warn, QStringLiteral("updater"),
                                       QStringLiteral("update check failed"),
                                       QJsonObject{{QStringLiteral("kind"), QStringLiteral("timeout")}}}),
                 QStringLiteral("[updater] update check failed {\"kind\":\"timeout\"}"));
    }
};

QTEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
