// SPDX-License-Identifier: MIT
#include "QmlWarningGuard.h"
#include "controls/emoji/EmojiImageProvider.h"
#include "controls/emoji/EmojiMarkup.h"
#include "foundation/context/WindowContext.h"
#include "room/hub/ParticipantListModel.h"
#include "room/records/Avatars.h"
#include "room/records/Presence.h"
#include "room/records/Ranks.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace tarnwick;

namespace {

// Base URL of the room QML module inside the compiled-in resources. load() appends a file name to
// it, so every component here comes from qrc and never from disk.
const QString kRoomQml = QStringLiteral("qrc:/qt/qml/Tarnwick/Room/qml/");

// Image.Ready
constexpr int kImageReady = 1;

// The first item of the tree (the root included) of the QML type.
QQuickItem* findItem(QQuickItem* root, const char* type) {
    // Pre-order depth-first search. The root is tested first, then each child's whole subtree in
    // childItems() order, so the first match in that order wins. inherits() takes the C++ class
    // name, such as "QQuickText", not the QML type name.
    if (root->inherits(type))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, type))
            return found;
    }
    // Null when neither the root nor any descendant inherits the class.
    return nullptr;
}

QQuickItem* textItem(QQuickItem* root) {
    // The first QQuickText in the tree, which is the C++ class behind a QML Text. The pill and
    // disc tests read their visible label from it.
    return findItem(root, "QQuickText");
}

QString accessibleName(QObject* item) {
    // Accessible.name is an attached property, so it is read through QQmlProperty with the item's
    // own QML context. That context lets the attached name resolve, which QObject::property()
    // cannot do. An unset name reads as an empty string.
    return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
}

} // namespace

// Loads the room's badge components (rank icon, rank pill, presence badge, avatar disc) into a
// bare engine wired to a WindowContext. It checks their pictures, labels, colours and accessible
// names. init() gives each test function a fresh storage, context and engine. cleanup() fails the
// test if QML printed any warning while it ran.
class RoomBadgesQmlTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Backs the environment's storage with a JSON file in the temporary directory. The path is the
    // same for every test function, since m_dir lives as long as the test object.
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<WindowContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;
    // Optional so that init() can start a new guard per test function, and cleanup() can read its
    // warnings and then drop it.
    std::optional<test::QmlWarningGuard> m_warnings;

    // Sets the given properties before the component completes, so its bindings see them from the
    // start. The component is checked for errors right after it is built. If it cannot be found or
    // parsed, the message is logged and null is returned, which the callers' QVERIFY then reports.
    // The returned item has no parent and belongs to the caller.
    std::unique_ptr<QQuickItem> load(const QString& file, const QVariantMap& properties) {
        QQmlComponent component(m_engine.get(), QUrl(kRoomQml + file));
        if (component.isError()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        // Null as well when creation fails or the root object is not a QQuickItem.
        return std::unique_ptr<QQuickItem>(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
    }

private slots:
    void init() {
        m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("local-storage.json")));
        m_environment = std::make_unique<AppEnvironment>();
        // The environment keeps only a raw pointer, so the storage must outlive it. cleanup()
        // therefore resets the environment before the storage.
        m_environment->storage = m_storage.get();
        m_context = std::make_unique<WindowContext>(*m_environment, QStringLiteral("room-1"),
                                                    QStringLiteral("/room-window/1"));
        // The expected labels in the data tables are English, so the language is pinned before any
        // component is loaded.
        m_context->translator().setLanguage(Language::En);
        m_engine = std::make_unique<QQmlEngine>();
        // As every window's engine has it.
        m_engine->addImageProvider(QStringLiteral("emoji"), new EmojiImageProvider());
        // Components loaded later reach the context through this engine. That is why theme and
        // language changes made on m_context show up in already-created items.
        m_context->attachTo(*m_engine);
        m_warnings.emplace();
    }
    void cleanup() {
        // The engine goes first so that no QML object outlives the context it was attached to. The
        // rest is released in reverse order of creation.
        m_engine.reset();
        m_context.reset();
        m_environment.reset();
        m_storage.reset();
        // Warnings are copied out and the guard is dropped before QVERIFY2. A failing check
        // returns early from cleanup(), and the guard is already gone by then.
        const QStringList warnings = m_warnings->warnings();
        m_warnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // One row per display rank: the expected English label and the file stem of its SVG under
    // qrc:/tarnwick/ranks/. For example, MasterGirl gives the label "Master girl" and the file
    // master-girl.svg.
    void rankIconsShowTheirPictureAndLabel_data() {
        QTest::addColumn<DisplayRank>("rank");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("picture");
        QTest::newRow("staff") << DisplayRank::Staff << "Tarnwick"
                               << "staff";
        QTest::newRow("root") << DisplayRank::Root << "Root"
                              << "root";
        QTest::newRow("master") << DisplayRank::Master << "Master"
                                << "master";
        QTest::newRow("master girl") << DisplayRank::MasterGirl << "Master girl"
                                     << "master-girl";
        QTest::newRow("super admin") << DisplayRank::SuperAdmin << "Super Admin"
                                     << "super-admin";
        QTest::newRow("admin") << DisplayRank::Admin << "Admin"
                               << "admin";
        QTest::newRow("member") << DisplayRank::Member << "Member"
                                << "member";
        QTest::newRow("guest: a person outline") << DisplayRank::Guest << "Guest"
                                                 << "guest";
    }
    void rankIconsShowTheirPictureAndLabel() {
        QFETCH(DisplayRank, rank);
        QFETCH(QString, label);
        QFETCH(QString, picture);
        // Each row is checked at both sizes: a large icon is 20 units square and a small one 16.
        for (const bool large : {false, true}) {
            const auto icon = load("RankIcon.qml", {{"rank", int(rank)}, {"large", large}});
            QVERIFY(icon);
            QCOMPARE(icon->implicitWidth(), large ? 20.0 : 16.0);
            QCOMPARE(icon->implicitHeight(), icon->implicitWidth());
            QCOMPARE(findItem(icon.get(), "QQuickImage")->property("source").toUrl(),
                     QUrl("qrc:/tarnwick/ranks/" + picture + ".svg"));
            // QTRY_ waits for the asynchronous image load to finish. Reaching Ready also shows
            // that the SVG named above exists in the resources.
            QTRY_COMPARE(icon->property("status").toInt(), kImageReady);
            QCOMPARE(icon->property("label").toString(), label);
            QCOMPARE(accessibleName(icon.get()), label);
        }
    }
    void rankLabelsFollowTheLanguage() {
        const auto icon = load("RankIcon.qml", {{"rank", int(DisplayRank::Master)}});
        QVERIFY(icon);
        // Switching language after the icon exists must update its label through the binding. Only
        // a changed, non-empty text is required, not a particular Arabic wording.
        m_context->translator().setLanguage(Language::Ar);
        QVERIFY(icon->property("label").toString() != QStringLiteral("Master"));
        QVERIFY(!icon->property("label").toString().isEmpty());
    }

    // Three ranks with fixed colours (staff, root, guest) and two that fall into the default tint
    // branch below.
    void rankPillsAreTinted_data() {
        QTest::addColumn<DisplayRank>("rank");
        QTest::addColumn<QString>("label");
        QTest::newRow("staff") << DisplayRank::Staff << "Tarnwick";
        QTest::newRow("root") << DisplayRank::Root << "Root";
        QTest::newRow("master girl") << DisplayRank::MasterGirl << "Master girl";
        QTest::newRow("admin") << DisplayRank::Admin << "Admin";
        QTest::newRow("guest") << DisplayRank::Guest << "Guest";
    }
    void rankPillsAreTinted() {
        QFETCH(DisplayRank, rank);
        QFETCH(QString, label);
        const Theme& theme = m_context->theme();
        const auto pill = load("RankPill.qml", {{"rank", int(rank)}});
        QVERIFY(pill);
        QQuickItem* text = textItem(pill.get());
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), label);
        QCOMPARE(accessibleName(pill.get()), label);
        // The pill's own colour is its fill, and the text colour comes from its Text child.
        const QColor fill = pill->property("color").value<QColor>();
        const QColor ink = text->property("color").value<QColor>();
        switch (rank) {
        case DisplayRank::Staff:
            QCOMPARE(fill, theme.rankStaffSurface());
            QCOMPARE(ink, QColor(Qt::white));
            break;
        case DisplayRank::Root:
            QCOMPARE(fill, theme.rankRoot());
            QCOMPARE(ink, QColor(Qt::white));
            break;
        case DisplayRank::Guest:
            QCOMPARE(fill, theme.muted());
            QCOMPARE(ink, theme.mutedForeground());
            break;
        default: // a light tint of the rank's own colour, written in that colour
            // rgb() drops the alpha channel, so the fill must share the ink's red, green and blue,
            // while its alpha is checked on its own to stay below 0.3.
            QCOMPARE(ink, *nameColour(rank, theme));
            QCOMPARE(fill.rgb(), ink.rgb());
            QVERIFY(fill.alphaF() < 0.3);
        }
    }
    void pillsFollowTheTheme() {
        const auto pill = load("RankPill.qml", {{"rank", int(DisplayRank::Master)}});
        QVERIFY(pill);
        // Dark mode switched on after creation must recolour the existing pill's text to the fixed
        // dark-theme ink expected for Master.
        m_context->theme().setDark(true);
        QCOMPARE(textItem(pill.get())->property("color").value<QColor>(), QColor(0xff, 0x5c, 0x5c));
    }

    // One row per value in kPresenceStatuses, named by localName(). The same name is the SVG file
    // stem checked in presenceBadges.
    void presenceBadges_data() {
        QTest::addColumn<PresenceStatus>("status");
        for (const PresenceStatus status : kPresenceStatuses)
            QTest::newRow(qPrintable(localName(status))) << status;
    }
    void presenceBadges() {
        QFETCH(PresenceStatus, status);
        const auto badge = load("PresenceBadge.qml", {{"status", int(status)}});
        QVERIFY(badge);
        // Colour and label are compared with the same helpers the badge is expected to use. The
        // test therefore follows the theme and translation tables rather than fixed values.
        QCOMPARE(badge->property("color").value<QColor>(), badgeColour(status, m_context->theme()));
        QCOMPARE(badge->property("label").toString(), m_context->translator().translate(labelKey(status)));
        QCOMPARE(accessibleName(badge.get()), badge->property("label").toString());
        QQuickItem* mark = findItem(badge.get(), "QQuickImage");
        QVERIFY(mark);
        QCOMPARE(mark->property("source").toUrl(),
                 QUrl("qrc:/tarnwick/statuses/" + localName(status) + ".svg"));
        QTRY_COMPARE(mark->property("status").toInt(), kImageReady);
    }
    // presenceBadges only compares against translate(labelKey()), so this pins the actual English
    // wording for one status.
    void phoneBadgeReadsOnThePhone() {
        const auto badge = load("PresenceBadge.qml", {{"status", int(PresenceStatus::OnPhone)}});
        QVERIFY(badge);
        QCOMPARE(badge->property("label").toString(), "On the phone");
    }

    void avatarDiscs() {
        // The values include -1 and indices whose mapping depends on avatarEmoji(). Each must
        // still give exactly one emoji image, its emoji as the accessible name, and an opaque
        // colour.
        for (const int index : {0, 12, 43, 44, -1}) {
            const auto disc = load("AvatarDisc.qml", {{"avatarIndex", index}});
            QVERIFY(disc);
            // The emoji is the provider's picture, not a glyph of the emoji font; its name stays
            // the emoji.
            const QString text = textItem(disc.get())->property("text").toString();
            // Only the second '/'-separated section of the provider id is kept. The regex below
            // accepts any digits before it, so the test does not depend on the first part the disc
            // asks for.
            const QString sequence = emojiImageId(avatarEmoji(index), 1).section(u'/', 1);
            // Exactly one inline image tag: the Text renders rich text, showing the emoji as a
            // picture from the "emoji" provider registered in init().
            QCOMPARE(text.count(QStringLiteral("<img ")), 1);
            QVERIFY2(text.contains(
                         QRegularExpression(QStringLiteral("src=\"image://emoji/\\d+/%1\"").arg(sequence))),
                     qPrintable(text));
            // Assistive technology gets the emoji itself as the name, not the img markup.
            QCOMPARE(accessibleName(disc.get()), avatarEmoji(index));
            const QColor colour = disc->property("color").value<QColor>();
            // Every index must yield a valid, fully opaque background colour.
            QVERIFY(colour.isValid());
            QCOMPARE(colour.alpha(), 255);
        }
    }
};

// QTEST_MAIN creates a GUI application object, which Quick items need. The hub test uses the
// GUI-less variant instead.
QTEST_MAIN(RoomBadgesQmlTest)
#include "tst_room_badges_qml.moc"
