// SPDX-License-Identifier: MIT
#include "host/native/InstallerLanguage.h"

#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

// "(none)" for no language, so a failure prints both sides.
QString shown(const std::optional<QString>& language) {
    // value_or makes "no language" print as a visible marker, not as an empty string.
    return language.value_or(u"(none)"_s);
}

} // namespace

class InstallerLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Valid text is trimmed ASCII decimal with at most one leading plus sign, and it must fit in
    // 32 bits. The language comes from the low ten bits: 1025 = 0x401 and 3073 = 0xC01 give 1,
    // Arabic; 1033 = 0x409 and 3081 = 0xC09 give 9, English; 1036 = 0x40C gives 12, none.
    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language"); // empty: none

        QTest::newRow("arabic saudi arabia") << u"1025"_s << u"ar"_s;
        QTest::newRow("arabic egypt") << u"3073"_s << u"ar"_s;
        QTest::newRow("bare arabic primary") << u"1"_s << u"ar"_s;
        QTest::newRow("english united states") << u"1033"_s << u"en"_s;
        QTest::newRow("english australia") << u"3081"_s << u"en"_s;
        QTest::newRow("french") << u"1036"_s << QString();
        QTest::newRow("neutral") << u"0"_s << QString();
        QTest::newRow("plus and blanks") << u" +1033 "_s << u"en"_s;
        QTest::newRow("tabs and line breaks") << u"\t1025\r\n"_s << u"ar"_s;
        QTest::newRow("leading zeros") << u"0001033"_s << u"en"_s;
        QTest::newRow("many leading zeros") << u"000000000000000000001025"_s << u"ar"_s;
        QTest::newRow("largest value") << u"4294967295"_s << QString();   // 0x3FF: not a language we speak
        // 0xFFFFFC01 masked to ten bits is 1, so the high bits do not stop a match.
        QTest::newRow("high bits ignored") << u"4294966273"_s << u"ar"_s; // 0xFFFFFC01
        QTest::newRow("overflow") << u"4294967296"_s << QString();
        // 2^32 + 1025 would wrap to 1025, but overflow is rejected before masking, so the result
        // is none.
        QTest::newRow("overflow into arabic") << u"4294968321"_s << QString(); // 2^32 + 1025
        QTest::newRow("minus") << u"-1033"_s << QString();
        QTest::newRow("minus zero") << u"-0"_s << QString();
        QTest::newRow("letter among digits") << u"10a3"_s << QString();
        QTest::newRow("hexadecimal") << u"0x409"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks") << u"   "_s << QString();
        QTest::newRow("lone plus") << u"+"_s << QString();
        QTest::newRow("two plus signs") << u"++1033"_s << QString();
        QTest::newRow("blank after sign") << u"+ 1033"_s << QString();
        QTest::newRow("inner blank") << u"10 33"_s << QString();
        QTest::newRow("decimal point") << u"1033.0"_s << QString();
        // Only ASCII digits count; Arabic-Indic and fullwidth digits are rejected, although
        // Unicode calls them digits.
        QTest::newRow("arabic-indic digits") << u"\u0661\u0660\u0662\u0665"_s << QString();
        QTest::newRow("fullwidth digits") << u"\uFF11\uFF10\uFF13\uFF13"_s << QString();
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(QString, language);
        // An empty expected language means "(none)", so both sides go through the same marker.
        QCOMPARE(shown(parseInstallerLanguage(text)), language.isEmpty() ? u"(none)"_s : language);
    }

    // An absent or empty publisher, or an empty product, gives no language before any registry is
    // read.
    void needsPublisherAndProduct_data() {
        QTest::addColumn<std::optional<QString>>("publisher");
        QTest::addColumn<QString>("product");

        QTest::newRow("no publisher") << std::optional<QString>() << u"Tarnwick"_s;
        QTest::newRow("empty publisher") << std::optional(QString()) << u"Tarnwick"_s;
        QTest::newRow("no product") << std::optional(u"Tarnwick Ltd"_s) << QString();
    }
    void needsPublisherAndProduct() {
        QFETCH(std::optional<QString>, publisher);
        QFETCH(QString, product);
        QCOMPARE(shown(readInstallerLanguage(publisher, product)), u"(none)"_s);
    }

    // Off Windows the reader always gives none. On Windows the test is skipped, since the answer
    // depends on the machine.
    void offWindowsThereIsNoRegistry() {
#ifdef Q_OS_WIN
        QSKIP("reads the real registry on Windows");
#else
        QCOMPARE(shown(readInstallerLanguage(u"Tarnwick Ltd"_s, u"Tarnwick"_s)), u"(none)"_s);
#endif
    }
};

QTEST_GUILESS_MAIN(InstallerLanguageTest)
#include "tst_installer_language.moc"
