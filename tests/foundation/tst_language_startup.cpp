// SPDX-License-Identifier: MIT
#include "FakeNativeBridge.h"
#include "LogCapture.h"
#include "foundation/i18n/LanguageStore.h"
#include "foundation/i18n/Translator.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

// Checks how runLanguageStartup picks the first language from a stored choice, the installer
// language asked through the host, and the system tag, and how it stores the result.
class LanguageStartupTest : public QObject {
    Q_OBJECT

private slots:
    void choosesTheFirstLanguage_data() {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("installer"); // empty: null answer; "fail": the command fails
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        // With no host the system tag decides: en-GB gives en, while a non-English tag such as
        // fr-FR gives ar.
        QTest::newRow("british english, no host") << false << ""
                                                  << "en-GB"
                                                  << "en";
        QTest::newRow("french, no host") << false << ""
                                         << "fr-FR"
                                         << "ar";
        // The system tag is matched without regard to case: "EN-us" gives en.
        QTest::newRow("upper-case system tag") << false << ""
                                               << "EN-us"
                                               << "en";
        // With a host the installer's answer wins over the system tag: ar beats en-US.
        QTest::newRow("installed in arabic") << true << "ar"
                                             << "en-US"
                                             << "ar";
        QTest::newRow("installed in english") << true << "en"
                                              << "ar-SA"
                                              << "en";
        // A null installer answer falls through to the system tag.
        QTest::newRow("installer unknown") << true << ""
                                           << "en-US"
                                           << "en";
        // A failing installer command also falls through to the system tag, de-DE giving ar, and
        // is the only row that warns.
        QTest::newRow("installer fails") << true << "fail"
                                         << "de-DE"
                                         << "ar";
    }
    void choosesTheFirstLanguage() {
        QFETCH(bool, desktop);
        QFETCH(QString, installer);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        // A fresh temporary directory means nothing is stored, so each row is a first start.
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        test::FakeNativeBridge bridge;
        // The fake host answers installer_language either with an error or with a JSON value; an
        // empty column gives a null value.
        if (installer == u"fail")
            bridge.answers.insert(QStringLiteral("installer_language"),
                                  std::unexpected(QStringLiteral("denied")));
        else
            bridge.answers.insert(QStringLiteral("installer_language"),
                                  installer.isEmpty() ? QJsonValue() : QJsonValue(installer));
        Translator translator(Translations::builtIn());
        LanguageStore store(&storage, 1, translator);
        test::LogCapture capture;
        // Without a desktop host no bridge is passed, so the installer is never asked.
        runLanguageStartup(store, desktop ? &bridge : nullptr, system);
        QCOMPARE(translator.languageName(), expected);
        // The choice is saved under the preferences key wrapped in state and version, for example
        // {"state":{"language":"ar"},"version":0}.
        QCOMPARE(storage.getItem(QStringLiteral("tarnwick.preferences:language")),
                 QStringLiteral(R"({"state":{"language":"%1"},"version":0})").arg(expected));
        QCOMPARE(capture.contains(LogLevel::Warn, QStringLiteral("app:i18n"),
                                  QStringLiteral("Could not read the installer language")),
                 installer == u"fail");
    }

    // A stored language is used as is: the host is not called and the ar-SA system tag is ignored.
    void storedLanguageWinsWithoutAskingAnyone() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.preferences:language"),
                                QStringLiteral(R"({"state":{"language":"en"},"version":0})")));
        test::FakeNativeBridge bridge;
        bridge.answers.insert(QStringLiteral("installer_language"), QJsonValue(QStringLiteral("ar")));
        Translator translator(Translations::builtIn());
        LanguageStore store(&storage, 1, translator);
        runLanguageStartup(store, &bridge, QStringLiteral("ar-SA"));
        QCOMPARE(translator.language(), Language::En);
        QVERIFY(bridge.calls.isEmpty());
    }

    // A stored value that isn't JSON counts as no choice, so the language comes from the en-US
    // system tag.
    void corruptStoredLanguageCountsAsFirstStart() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.preferences:language"), QStringLiteral("not json")));
        Translator translator(Translations::builtIn());
        LanguageStore store(&storage, 1, translator);
        runLanguageStartup(store, nullptr, QStringLiteral("en-US"));
        QCOMPARE(translator.language(), Language::En);
    }
};

QTEST_GUILESS_MAIN(LanguageStartupTest)
#include "tst_language_startup.moc"
