// SPDX-License-Identifier: MIT
#include "foundation/i18n/TranslationTable.h"
#include "foundation/i18n/Translator.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tarnwick;

namespace {

// Reads the expected keys from the test data directory, one per line; qFatal stops the whole run
// if the file cannot be opened.
QStringList expectedKeys() {
    QFile file(QStringLiteral(TARNWICK_TEST_DATA "/translation-keys.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing key list");
    // SkipEmptyParts keeps a trailing newline from adding an empty key.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Collects the distinct `{name}` tokens in a text; names may use only letters, digits and
// underscores, and because the result is a set, repeats and order do not matter.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    QSet<QString> out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // The set comparison checks membership, and the size comparison catches duplicate keys, which
    // the sets would hide.
    void bothTablesHoldExactlyTheKeyList() {
        const QStringList keys = expectedKeys();
        // The key count is fixed at 744, so the list file must change together with the tables.
        QCOMPARE(keys.size(), 744);
        for (const Language language : {Language::Ar, Language::En}) {
            const QStringList actual = Translations::builtIn().table(language).keys();
            QCOMPARE(QSet<QString>(actual.begin(), actual.end()), QSet<QString>(keys.begin(), keys.end()));
            QCOMPARE(actual.size(), keys.size());
        }
    }

    void placeholdersAgreePerKey() {
        const auto& ar = Translations::builtIn().table(Language::Ar);
        const auto& en = Translations::builtIn().table(Language::En);
        for (const QString& key : expectedKeys()) {
            const auto arText = ar.text(key);
            const auto enText = en.text(key);
            // Each key needs non-empty text in both languages before their placeholders are
            // compared.
            QVERIFY2(arText && !arText->isEmpty() && enText && !enText->isEmpty(), qPrintable(key));
            QVERIFY2(placeholders(*arText) == placeholders(*enText), qPrintable(key));
        }
    }

    // translate() falls back to the key itself for a missing key, a group key, or a path that goes
    // past a leaf; it leaves placeholders without a value untouched, and it still fills
    // placeholders in a fallback key, so "x.{id}" becomes "x.7".
    void translateFillsAndFallsBack_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        QTest::newRow("filled") << "common.reference" << QVariantMap{{"id", "req-42"}} << "Reference: req-42";
        QTest::newRow("no params") << "common.reference" << QVariantMap{} << "Reference: {id}";
        QTest::newRow("missing param stays")
            << "common.reference" << QVariantMap{{"other", 1}} << "Reference: {id}";
        QTest::newRow("group key") << "common" << QVariantMap{} << "common";
        QTest::newRow("missing key") << "nope.never" << QVariantMap{} << "nope.never";
        QTest::newRow("missing key filled") << "x.{id}" << QVariantMap{{"id", 7}} << "x.7";
        QTest::newRow("past a leaf") << "common.cancel.more" << QVariantMap{} << "common.cancel.more";
        QTest::newRow("number value")
            << "update.downloadingPercent" << QVariantMap{{"percent", 25}} << "Downloading… 25%";
    }
    void translateFillsAndFallsBack() {
        QFETCH(QString, key);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        QCOMPARE(translate(Translations::builtIn(), key, params, Language::En), expected);
    }

    void lookupAnswersNoneWithoutText() {
        // Unlike translate(), lookup() gives nothing, rather than the key, for a group such as
        // "common".
        QVERIFY(!lookup(Translations::builtIn(), u"common", {}, Language::En));
        QCOMPARE(lookup(Translations::builtIn(), u"common.cancel", {}, Language::Ar),
                 QStringLiteral("إلغاء"));
    }

    void interpolationReplacesEveryOccurrence() {
        // Every `{a}` is replaced; `{c}` has no value, and `{c d}` does not match the placeholder
        // pattern, so both are left as they are.
        QCOMPARE(interpolate(QStringLiteral("{a}-{b}-{a}-{c d}"), {{"a", "1"}, {"b", "2"}}),
                 QStringLiteral("1-2-1-{c d}"));
    }

    void translatorFollowsItsLanguage() {
        Translator translator(Translations::builtIn());
        // A new translator starts in Arabic.
        QCOMPARE(translator.language(), Language::Ar);
        int changes = 0;
        connect(&translator, &Translator::languageChanged, this, [&changes] { ++changes; });
        translator.setLanguage(Language::En);
        // Setting the same language again emits nothing, which is why `changes` is 1.
        translator.setLanguage(Language::En);
        QCOMPARE(changes, 1);
        QCOMPARE(translator.translate(u"window.close"), QStringLiteral("Close"));
        // Codes outside the known languages map to no language.
        QCOMPARE(languageFromCode(u"fr"), std::nullopt);
        QCOMPARE(languageFromCode(u"ar"), Language::Ar);
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
