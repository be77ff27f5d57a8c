// SPDX-License-Identifier: MIT
#include "FakeWindowSystem.h"
#include "app/chrome/ShellActions.h"
#include "foundation/context/WindowContext.h"
#include "foundation/native/LinkOpener.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// Builds a main-window context at "/" over a fake window system and temporary storage. Its
// ShellActions get a LinkOpener whose callback records every URL it is handed and returns
// openerWorks.
struct Fixture {
    test::FakeWindowSystem windows;
    QTemporaryDir dir;
    // The storage file lives in dir, so dir must be declared, and therefore constructed, before
    // storage.
    LocalStorage storage{dir.filePath(QStringLiteral("s.json"))};
    AppEnvironment environment;
    // The context is created in the constructor body because it needs the environment fields
    // filled in first.
    std::unique_ptr<WindowContext> context;
    QList<QUrl> opened;

    explicit Fixture(std::optional<QString> salesRoom, bool openerWorks = true) {
        environment.storage = &storage;
        environment.windows = &windows;
        environment.settings.salesRoomId = std::move(salesRoom);
        environment.constants.version = QStringLiteral("7.1.2");
        environment.constants.publicWebUrl = QStringLiteral("https://tarnwick.test");
        environment.constants.supportEmail = QStringLiteral("help@tarnwick.test");
        environment.systemLanguage = QStringLiteral("en");
        context = std::make_unique<WindowContext>(environment, QStringLiteral("main"), QStringLiteral("/"));
        context->languageStore().setLanguage(Language::En);
        // The opener callback captures this and appends to opened, so the fixture must stay at one
        // address while actions exists.
        actions = std::make_unique<ShellActions>(*context,
                                                 LinkOpener(QUrl(environment.constants.publicWebUrl),
                                                            [this, openerWorks](const QUrl& url) {
                                                                opened << url;
                                                                return openerWorks;
                                                            }),
                                                 nullptr);
    }
    // Declared after context, so it is destroyed before context.
    std::unique_ptr<ShellActions> actions;

    // Collects the TitleRole text of every queued toast, in row order.
    QStringList toastTitles() const {
        QStringList titles;
        const ToastQueue& toasts = context->toasts();
        for (int row = 0; row < toasts.rowCount(); ++row)
            titles << toasts.data(toasts.index(row), ToastQueue::TitleRole).toString();
        return titles;
    }
};

} // namespace

class ShellActionsTest : public QObject {
    Q_OBJECT

private slots:
    // Allowed URLs need https, the configured host matched without regard to case, the default
    // port and no user info. Look-alike hosts that only begin with the site's name are refused.
    void opensOnlyThePublicSite_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("pricing") << "https://tarnwick.test/pricing" << true;
        QTest::newRow("any path") << "https://tarnwick.test/shop/nick?x=1" << true;
        QTest::newRow("host case") << "https://TARNWICK.test/" << true;
        QTest::newRow("plain http") << "http://tarnwick.test/pricing" << false;
        QTest::newRow("other host") << "https://evil.test/pricing" << false;
        QTest::newRow("look-alike host") << "https://tarnwick.test.evil.test/" << false;
        QTest::newRow("other port") << "https://tarnwick.test:8443/" << false;
        QTest::newRow("user info") << "https://user@tarnwick.test/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    // A refused URL must never reach the callback. An allowed one reaches it exactly once.
    void opensOnlyThePublicSite() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        int calls = 0;
        const LinkOpener opener(QUrl(QStringLiteral("https://tarnwick.test")), [&calls](const QUrl&) {
            ++calls;
            return true;
        });
        QCOMPARE(opener.open(QUrl(url)), allowed);
        QCOMPARE(calls, allowed ? 1 : 0);
    }

    // A callback that reports failure turns into a single toast. A successful open leaves no
    // toast.
    void buyServiceOpensPricingOrSaysItFailed() {
        Fixture works(std::nullopt);
        works.actions->buyService();
        QCOMPARE(works.opened, QList<QUrl>{QUrl(QStringLiteral("https://tarnwick.test/pricing"))});
        QVERIFY(works.toastTitles().isEmpty());

        Fixture fails(std::nullopt, false);
        fails.actions->buyService();
        QCOMPARE(fails.toastTitles(), QStringList{QStringLiteral("Couldn't open the link")});
    }

    // Without a sales room id, no window call happens and a toast explains why. With an id,
    // exactly one room-join window is created, with its title set and the join target carrying
    // that id.
    void salesRoomJoinsOrExplains() {
        Fixture without(std::nullopt);
        without.actions->openSalesRoom();
        QVERIFY(without.windows.calls.isEmpty());
        QCOMPARE(without.toastTitles(),
                 QStringList{QStringLiteral("The sales room isn't available yet. Please try again later.")});

        Fixture with(QStringLiteral("01a0c9a2-ad82-793b-bb11-deabc7252f6a"));
        with.actions->openSalesRoom();
        // The filter keeps only the window system's "create ..." calls, so other recorded calls
        // don't affect the comparison.
        QCOMPARE(with.windows.calls.filter(QStringLiteral("create ")),
                 QStringList{QStringLiteral("create room-join")});
        QCOMPARE(with.windows.windows.value(QStringLiteral("room-join")).options.title,
                 QStringLiteral("Support & Sales Room - Login"));
        QCOMPARE(with.context->joinTarget().target()->id,
                 QStringLiteral("01a0c9a2-ad82-793b-bb11-deabc7252f6a"));
    }

    // The theme toggles from its light default to dark and back. "ar" switches the language and
    // emits aboutTextChanged once, while the unsupported "fr" leaves Arabic in place.
    void themeAndLanguageItems() {
        Fixture fixture(std::nullopt);
        fixture.actions->toggleTheme();
        QCOMPARE(fixture.context->uiPreferences().theme(), QStringLiteral("dark"));
        QVERIFY(fixture.context->theme().isDark());
        fixture.actions->toggleTheme();
        QCOMPARE(fixture.context->uiPreferences().theme(), QStringLiteral("light"));

        QSignalSpy about(fixture.actions.get(), &ShellActions::aboutTextChanged);
        fixture.actions->setLanguage(QStringLiteral("ar"));
        QCOMPARE(fixture.context->translator().language(), Language::Ar);
        QCOMPARE(about.size(), 1);
        fixture.actions->setLanguage(QStringLiteral("fr")); // ignored
        QCOMPARE(fixture.context->translator().language(), Language::Ar);
    }

    // The about text puts the product line, the version, the public site and the support contact
    // on separate lines, all taken from the fixture's constants.
    void aboutTextNamesTheProduct() {
        Fixture fixture(std::nullopt);
        QCOMPARE(
            fixture.actions->aboutText(),
            QStringLiteral("Tarnwick - Audio and Video Chat Rooms\nVersion : 7.1.2\nhttps://tarnwick.test\n"
                           "help@tarnwick.test"));
    }
};

// Unlike the route tests, QTEST_MAIN creates a full application object for these tests.
QTEST_MAIN(ShellActionsTest)
#include "tst_shell_actions.moc"
