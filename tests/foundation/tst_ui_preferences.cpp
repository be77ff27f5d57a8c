// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "foundation/theme/Theme.h"
#include "foundation/theme/ThemeSync.h"
#include "foundation/theme/UiPreferences.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// Reports a dark preference that the test controls; set() stores it and emits changed() so that a
// ThemeSync reads it again.
class FakeColorScheme : public SystemColorScheme {
public:
    bool dark = false;
    bool prefersDark() const override { return dark; }
    void set(bool value) {
        dark = value;
        emit changed();
    }
};

} // namespace

class UiPreferencesTest : public QObject {
    Q_OBJECT

private slots:
    // The value "{" is not valid JSON: loading discards the stored item, logs a warning and falls
    // back to the light theme.
    void corruptStoredStateIsRemovedAndDefaultsUsed() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.ui:ui"), QStringLiteral("{")));
        test::LogCapture capture;
        const UiPreferences preferences(&storage, 1, nullptr);
        QCOMPARE(preferences.theme(), QStringLiteral("light"));
        QVERIFY(!storage.getItem(QStringLiteral("tarnwick.ui:ui")));
        QVERIFY(capture.contains(LogLevel::Warn, QStringLiteral("app:store:persist"),
                                 QStringLiteral("Discarding corrupt persisted state: tarnwick.ui:ui")));
    }

    // A version other than 1 rejects the whole stored state, even valid fields; an unknown theme
    // or a non-object state also leaves the defaults.
    void foreignVersionAndBadValuesKeepDefaults_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("version 2") << R"({"state":{"theme":"dark","sidebarCollapsed":true},"version":2})";
        QTest::newRow("unknown theme") << R"({"state":{"theme":"neon"},"version":1})";
        QTest::newRow("state not an object") << R"({"state":"dark","version":1})";
    }
    void foreignVersionAndBadValuesKeepDefaults() {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        QVERIFY(storage.setItem(QStringLiteral("tarnwick.ui:ui"), stored));
        const UiPreferences preferences(&storage, 1, nullptr);
        QCOMPARE(preferences.theme(), QStringLiteral("light"));
        QVERIFY(!preferences.sidebarCollapsed());
    }

    // Only rightPanelOpen, sidebarCollapsed and theme are written, with keys in sorted order,
    // inside a {"state", "version"} object; favorites mode and room search are not persisted.
    void onlyTheStoredFieldsArePersisted() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        UiPreferences preferences(&storage, 1, nullptr);
        preferences.setFavoritesMode(true);
        preferences.setRoomSearch(QStringLiteral("abc"));
        preferences.setTheme(QStringLiteral("system"));
        QCOMPARE(
            *storage.getItem(QStringLiteral("tarnwick.ui:ui")),
            QStringLiteral(
                R"({"state":{"rightPanelOpen":false,"sidebarCollapsed":false,"theme":"system"},"version":1})"));
        preferences.setTheme(QStringLiteral("neon")); // refused
        QCOMPARE(preferences.theme(), QStringLiteral("system"));
    }

    // Two preferences objects share one storage; a change made through one reaches the other at
    // once, without running the event loop, and ThemeSync passes it on to the room's Theme.
    void anotherWindowsChangeReachesEveryWindow() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        UiPreferences mainWindow(&storage, 1, nullptr);
        UiPreferences roomWindow(&storage, 2, nullptr);
        Theme roomTheme(nullptr);
        const ThemeSync sync(roomWindow, roomTheme, nullptr);
        mainWindow.setTheme(QStringLiteral("dark"));
        QCOMPARE(roomWindow.theme(), QStringLiteral("dark"));
        QVERIFY(roomTheme.isDark());
    }

    // The system preference matters only while the theme is "system"; "light" and "dark" override
    // it.
    void systemThemeFollowsTheSystem() {
        QTemporaryDir dir;
        LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
        UiPreferences preferences(&storage, 1, nullptr);
        Theme theme(nullptr);
        FakeColorScheme system;
        const ThemeSync sync(preferences, theme, &system);
        QVERIFY(!theme.isDark());
        system.set(true);
        QVERIFY(!theme.isDark()); // "light" ignores the system
        preferences.setTheme(QStringLiteral("system"));
        QVERIFY(theme.isDark());
        system.set(false);
        QVERIFY(!theme.isDark());
        preferences.setTheme(QStringLiteral("dark"));
        QVERIFY(theme.isDark());
    }
};

QTEST_GUILESS_MAIN(UiPreferencesTest)
#include "tst_ui_preferences.moc"
