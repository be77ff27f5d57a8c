// SPDX-License-Identifier: MIT
#include "foundation/theme/Theme.h"

#include <QTest>

using namespace tarnwick;

// Views read the scale by property name, so the names are what is pinned here.
class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Each row label gives the radius step as arithmetic on the base radius of 10. For example,
    // radiusXs is 10 − 6 = 4 and radiusXl is 10 + 12 = 22.
    void sizesTheProductNames_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("pixels");
        // The base radius and its steps.
        QTest::newRow("radius") << "radius" << 10;
        QTest::newRow("radius - 6") << "radiusXs" << 4;
        QTest::newRow("radius - 4") << "radiusSm" << 6;
        QTest::newRow("radius - 2") << "radiusMd" << 8;
        QTest::newRow("radius + 4") << "radiusLg" << 14;
        QTest::newRow("radius + 12") << "radiusXl" << 22;
        // The chrome and the home screen.
        QTest::newRow("title bar") << "titleBarHeight" << 32;
        QTest::newRow("toolbar") << "toolbarHeight" << 44;
        QTest::newRow("window button") << "windowButtonWidth" << 40;
        QTest::newRow("frame") << "frameWidth" << 3;
        QTest::newRow("search field") << "searchFieldWidth" << 288;
        QTest::newRow("menu") << "menuWidth" << 176;
        QTest::newRow("about dialog") << "aboutWidth" << 400;
        QTest::newRow("splash logo") << "splashLogoSize" << 128;
        QTest::newRow("sidebar") << "sidebarWidth" << 288;
        QTest::newRow("footer") << "footerHeight" << 32;
        QTest::newRow("zone picture and room badge") << "avatarSize" << 36;
        QTest::newRow("tooltip delay") << "tooltipDelay" << 300;
    }
    // Looks the token up by name through Qt properties on a parentless Theme. An invalid QVariant
    // means there is no property of that name, and the failure message names the token.
    void sizesTheProductNames() {
        QFETCH(QString, token);
        QFETCH(int, pixels);
        const Theme theme(nullptr);
        const QVariant value = theme.property(qPrintable(token));
        QVERIFY2(value.isValid(), qPrintable(token));
        QCOMPARE(value.toInt(), pixels);
    }

    void derivedShadesFollowTheirColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // In both light and dark mode, each derived shade must have the same RGB as its base colour.
    // Its alpha must be within 0.005 of the expected value; for example, successTint is success at
    // 0.14 opacity.
    void derivedShadesFollowTheirColour() {
        QFETCH(bool, dark);
        Theme theme(nullptr);
        theme.setDark(dark);
        const auto same = [](QColor shade, QColor base, double alpha) {
            return shade.rgb() == base.rgb() && qAbs(shade.alphaF() - alpha) < 0.005;
        };
        QVERIFY(same(theme.successTint(), theme.success(), 0.14));
        QVERIFY(same(theme.faintForeground(), theme.mutedForeground(), 0.35));
        QVERIFY(same(theme.titlebarHover(), theme.white(), 0.15));
    }
};

// Colours and properties need no GUI, so the tests run under a core application.
QTEST_GUILESS_MAIN(ThemeTest)
#include "tst_theme.moc"
