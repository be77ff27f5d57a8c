// SPDX-License-Identifier: MIT
#include "home/records/Zone.h"
#include "home/zones/FlagTable.h"
#include "home/zones/ZonePicture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

using namespace tarnwick;

namespace {

const QUrl kApiBase(QStringLiteral("https://api.tarnwick.test:8443/api/v1"));

// The regional indicators of two letters, as a flag emoji is written.
QString flagEmoji(char a, char b) {
    // Regional indicators start at U+1F1E6 for 'A', so 'S' gives 0x1F1E6 + 18. Both points lie
    // outside the BMP, so the result is four UTF-16 units, two surrogate pairs. Only upper-case A
    // to Z give indicators.
    const char32_t points[] = {char32_t(0x1F1E6 + (a - 'A')), char32_t(0x1F1E6 + (b - 'A'))};
    return QString::fromUcs4(points, 2);
}

// Id and names are fixed, so each row varies only the three fields that decide the picture: icon,
// flag code and image address.
Zone zone(QString icon, std::optional<QString> flagCode, std::optional<QString> imageUrl) {
    return Zone{.id = QStringLiteral("z"),
                .nameEn = QStringLiteral("Zone"),
                .nameAr = QStringLiteral("منطقة"),
                .icon = std::move(icon),
                .flagCode = std::move(flagCode),
                .imageUrl = std::move(imageUrl)};
}

using OptionalText = std::optional<QString>;

} // namespace

class ZonePicturesTest : public QObject {
    Q_OBJECT

private slots:
    // The flag resource directory must hold exactly 271 files. The listed codes cover countries,
    // groupings and hyphenated subdivisions, and each must be found.
    void flagTableHoldsTheSquareSet() {
        const QStringList files = QDir(QStringLiteral(":/tarnwick/flags")).entryList(QDir::Files);
        QCOMPARE(files.size(), 271);
        for (const char* code :
             {"sa",    "eg",    "xx",    "eu",     "un",     "xk",     "arab",   "asean", "cefta", "eac",
              "es-ct", "es-ga", "es-pv", "gb-eng", "gb-nir", "gb-sct", "gb-wls", "sh-ac", "sh-hl", "sh-ta"})
            QVERIFY2(hasFlag(QString::fromLatin1(code)), code);
        // A known code maps to its SVG under the qrc flag directory.
        QCOMPARE(flagUrl(u"sa"), QUrl(QStringLiteral("qrc:/tarnwick/flags/sa.svg")));
        // Codes come from the service: nothing else may reach the resource path.
        for (const char* bad : {"", "SA", "zz", "../i18n/en", "sa.svg", "s a"})
            QVERIFY2(!hasFlag(QString::fromUtf8(bad)), bad);
    }

    // Each file in the flag directory must load in QSvgRenderer with a non-empty view box, or the
    // test names the file that failed.
    void everyFlagIsDrawable() {
        // Qt draws a subset of SVG; a flag it cannot read would show as a blank circle.
        const QDir flags(QStringLiteral(":/tarnwick/flags"));
        for (const QString& file : flags.entryList(QDir::Files)) {
            const QSvgRenderer renderer(flags.filePath(file));
            QVERIFY2(renderer.isValid() && !renderer.viewBox().isEmpty(), qPrintable(file));
        }
    }

    // The rows pin the choice order. An image address wins over a flag code, which wins over a
    // flag emoji in the icon. An empty code counts as no code. An upper-case code is looked up in
    // lower case. When there is no picture, the fallback is the code in upper case, or else the
    // icon itself.
    void pictureRule_data() {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<OptionalText>("flagCode");
        QTest::addColumn<OptionalText>("imageUrl");
        QTest::addColumn<QUrl>("picture");
        QTest::addColumn<QString>("fallback");

        // An empty QUrl stands for "no picture", because pictureRule maps an empty optional to
        // QUrl() before comparing.
        const QUrl none;
        const QString globe = QStringLiteral("🌍");
        QTest::newRow("flag emoji S A, no code")
            << flagEmoji('S', 'A') << OptionalText() << OptionalText() << flagUrl(u"sa") << "SA";
        QTest::newRow("flag code wins over the icon")
            << flagEmoji('S', 'A') << OptionalText(QStringLiteral("eg")) << OptionalText() << flagUrl(u"eg")
            << "EG";
        QTest::newRow("upper-case code finds the flag")
            << globe << OptionalText(QStringLiteral("MA")) << OptionalText() << flagUrl(u"ma") << "MA";
        QTest::newRow("regional code")
            << globe << OptionalText(QStringLiteral("arab")) << OptionalText() << flagUrl(u"arab") << "ARAB";
        // An empty but present code is skipped, so the icon's EG indicators decide both the flag
        // and the fallback.
        QTest::newRow("empty code reads the icon")
            << flagEmoji('E', 'G') << OptionalText(QString()) << OptionalText() << flagUrl(u"eg") << "EG";
        // "qq" names no flag, so there is no picture, yet the code still wins the fallback as
        // "QQ".
        QTest::newRow("code without a flag")
            << globe << OptionalText(QStringLiteral("qq")) << OptionalText() << none << "QQ";
        QTest::newRow("plain emoji icon") << globe << OptionalText() << OptionalText() << none << globe;
        // left(2) keeps only the first indicator, a single surrogate pair. The icon then holds
        // three indicators, which is not read as a flag, so the whole icon is the fallback.
        QTest::newRow("three indicators are no flag")
            << flagEmoji('S', 'A') + flagEmoji('E', 'G').left(2) << OptionalText() << OptionalText() << none
            << flagEmoji('S', 'A') + flagEmoji('E', 'G').left(2);
        QTest::newRow("path from the API origin")
            << globe << OptionalText() << OptionalText(QStringLiteral("/img/z.png"))
            << QUrl(QStringLiteral("https://api.tarnwick.test:8443/img/z.png")) << globe;
        QTest::newRow("relative path under the API base")
            << globe << OptionalText() << OptionalText(QStringLiteral("zones/z.png"))
            << QUrl(QStringLiteral("https://api.tarnwick.test:8443/api/zones/z.png")) << globe;
        QTest::newRow("absolute address unchanged")
            << globe << OptionalText() << OptionalText(QStringLiteral("https://cdn.example.org/z.png?v=2"))
            << QUrl(QStringLiteral("https://cdn.example.org/z.png?v=2")) << globe;
        // The image address decides the picture, but the fallback still comes from the code, "SA",
        // not from the icon.
        QTest::newRow("picture wins over the flag")
            << flagEmoji('S', 'A') << OptionalText(QStringLiteral("sa"))
            << OptionalText(QStringLiteral("/sa.png"))
            << QUrl(QStringLiteral("https://api.tarnwick.test:8443/sa.png")) << "SA";
    }
    void pictureRule() {
        QFETCH(QString, icon);
        QFETCH(OptionalText, flagCode);
        QFETCH(OptionalText, imageUrl);
        QFETCH(QUrl, picture);
        QFETCH(QString, fallback);
        const Zone z = zone(icon, flagCode, imageUrl);
        // zonePictureUrl gives an optional; value_or(QUrl()) lets "no picture" compare equal to
        // the empty QUrl in the data.
        QCOMPARE(zonePictureUrl(z, kApiBase).value_or(QUrl()), picture);
        QCOMPARE(zonePictureFallback(z), fallback);
        // The icon stands in exactly when no code does; the view draws it with the emoji font.
        QCOMPARE(zonePictureFallbackIsIcon(z), fallback == icon);
    }

    // Remembering the same address twice emits changed only once, so duplicates are ignored.
    // Failure is tracked per exact address, so a sibling address stays unmarked.
    void failuresAreRememberedPerAddress() {
        PictureFailures failures;
        QSignalSpy changed(&failures, &PictureFailures::changed);
        const QUrl gulf(QStringLiteral("https://api.tarnwick.test:8443/media/gulf.png"));
        failures.remember(gulf);
        failures.remember(gulf);
        QCOMPARE(changed.size(), 1);
        QVERIFY(failures.hasFailed(gulf));
        QVERIFY(!failures.hasFailed(QUrl(QStringLiteral("https://api.tarnwick.test:8443/media/levant.png"))));
    }

    // roomCount 3 is accepted and onlineCount -1 is rejected as the only problem. The problem's
    // path runs from the array index 0 to the field name.
    void zoneDecodingNamesTheField() {
        const QJsonArray answer{QJsonObject{{"id", "sa"},
                                            {"nameEn", "Saudi Arabia"},
                                            {"nameAr", "السعودية"},
                                            {"icon", flagEmoji('S', 'A')},
                                            {"roomCount", 3},
                                            {"onlineCount", -1}}};
        const auto decoded = decodeJson(answer, decodeZones);
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().problems.size(), std::size_t(1));
        QCOMPARE(decoded.error().problems.front().path,
                 (std::vector<PathStep>{qsizetype(0), QStringLiteral("onlineCount")}));
    }
};

// Runs the slots under a QCoreApplication; none of these checks needs a window.
QTEST_GUILESS_MAIN(ZonePicturesTest)
#include "tst_zone_pictures.moc"
