// SPDX-License-Identifier: MIT
#include "RoomFixture.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/query/QueryCache.h"
#include "foundation/storage/LocalStorage.h"
#include "foundation/theme/Theme.h"
#include "room/hub/RoomHub.h"
#include "room/members/MembersModel.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/screen/RoomScreen.h"
#include "room/session/RoomApi.h"
#include "room/session/RoomSessionStore.h"
#include "room/timeline/AlertTones.h"
#include "room/voice/VoiceApi.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;
using test::identity;
using test::kMeId;
using test::kRoomId;
using test::participant;
using test::ScriptedReply;
using test::withRoom;

namespace {

// Fixed participant ids, each with its own first group so failures are easy to read.
const QString kAmal = QStringLiteral("a1a1a1a1-1111-4111-8111-111111111111");
const QString kBasel = QStringLiteral("b2b2b2b2-2222-4222-9222-222222222222");
const QString kCyrus = QStringLiteral("c3c3c3c3-3333-4333-a333-333333333333");
// The test clock is moved to this millisecond before the session starts; the mute test's
// "1970-01-01T00:16:45Z" is 1,005,000 ms, 5000 ms after it.
constexpr qint64 kNow = 1'000'000;

// n is padded to twelve digits, so 3 gives "...-000000000003"; the same n always gives the same
// id, which the tests use to send a line twice.
QString lineId(int n) {
    return QStringLiteral("d4d4d4d4-4444-4444-b444-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A chat line payload with a fixed time and style, wrapped by withRoom.
QJsonObject line(int n, const QJsonObject& sender, const QString& text) {
    return withRoom({{"id", lineId(n)},
                     {"sender", sender},
                     {"text", text},
                     {"style", QJsonObject{{"bold", false}, {"color", ""}, {"size", 15}}},
                     {"sentAt", test::kEventTime},
                     {"imageId", QJsonValue::Null}});
}

// The user's own identity as a sender, with the MASTER rank the delete test relies on; lines sent
// under it count as the user's own.
QJsonObject me() {
    return QJsonObject{
        {"id", kMeId}, {"name", "Layla"}, {"mode", "MEMBER"}, {"rank", "MASTER"}, {"isMasterGirl", true}};
}

// Keeps what the screen plays, to tell the alerts apart by their sound.
class RecordingOutput final : public AlertOutput {
public:
    // Holds a reference to the Screen's list, which must outlive it; play appends each buffer and
    // ignores the rate.
    explicit RecordingOutput(QList<QList<float>>& played)
        : m_played(played) {}
    void play(const QList<float>& samples, int) override { m_played.append(samples); }

private:
    QList<QList<float>>& m_played;
};

// Members are built in declaration order, so the clock, store, cache, storage and APIs exist
// before the constructor makes the hub and screen, and the testers, screen and hub go first on
// destruction.
struct Screen {
    test::HttpParts parts;
    RoomSessionStore store{parts.time};
    QueryCache cache{parts.time, parts.time};
    QTemporaryDir dir;
    LocalStorage storage{dir.filePath(QStringLiteral("local-storage.json"))};
    PersonalSettingsStore personal{&storage, 1};
    ToastQueue toasts{parts.translator, parts.time};
    Theme theme{nullptr};
    RoomApi api{parts.http};
    VoiceApi voiceApi{parts.http};
    QList<QList<float>> played;
    std::unique_ptr<RoomHub> hub;
    std::unique_ptr<RoomScreen> screen;
    std::unique_ptr<QAbstractItemModelTester> timelineTester;
    std::unique_ptr<QAbstractItemModelTester> membersTester;

    explicit Screen(bool sales = false) {
        // The clock is moved before entering the room, so the join response's expiry, kNow plus
        // 3,600,000 ms, lies one hour ahead.
        parts.time.advance(std::chrono::milliseconds(kNow));
        store.enterRoom(test::joinResponse(kNow + 3'600'000), 3);
        // The hub is made after enterRoom, since it reads the session store it is given.
        hub = std::make_unique<RoomHub>(RoomHubContext{
            .session = store,
            .http = parts.http,
            .queries = cache,
            .scheduler = parts.time,
            .clock = parts.time,
            .translator = parts.translator,
            .apiBaseUrl = parts.server.baseUrl(),
        });
        screen = std::make_unique<RoomScreen>(RoomScreenContext{
            .hub = *hub,
            .session = store,
            .api = api,
            .personal = personal,
            .scheduler = parts.time,
            .clock = parts.time,
            .translator = parts.translator,
            .toasts = toasts,
            .theme = theme,
            .storage = &storage,
            .fetchPicture = {},
            .alertOutput = [this](const QString&) { return std::make_unique<RecordingOutput>(played); },
            .salesRoom = sales,
            .voiceApi = voiceApi,
            .makeMedia = {},
        });
        // The testers check the models' rules on every change and fail the running test through
        // QtTest.
        timelineTester = std::make_unique<QAbstractItemModelTester>(
            screen->timeline(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        membersTester = std::make_unique<QAbstractItemModelTester>(
            screen->members(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The key the scripted server matches, e.g. route("GET", "/participants") gives "GET
    // /rooms/<kRoomId>/participants".
    QString route(const QString& method, const QString& rest) const {
        return method + QStringLiteral(" /rooms/") + kRoomId + rest;
    }
    bool load(const QJsonArray& list) {
        // The reply is queued and the spy made before the reload starts, so neither the request
        // nor the signal is missed; false after 5 s without participantsChanged.
        parts.server.enqueue(route("GET", "/participants"), ScriptedReply::json(200, list));
        QSignalSpy loaded(hub.get(), &RoomHub::participantsChanged);
        hub->reloadParticipants();
        return loaded.wait(5000);
    }
    // The settings come with the hub's start; the connection itself finds no hub here.
    bool loadSettings(const QJsonObject& settings) {
        parts.server.enqueue(route("GET", "/settings"), ScriptedReply::json(200, settings));
        QSignalSpy loaded(hub.get(), &RoomHub::roomSettingsChanged);
        hub->start();
        // True only if the signal came and the hub then holds settings.
        return loaded.wait(5000) && hub->roomSettings();
    }
    void event(const QString& name, const QJsonValue& payload) {
        // Goes straight to the hub's handler, with no network; the payload becomes the event's
        // single argument.
        hub->handleEvent(name, QJsonArray{payload});
    }

    // What each shown row is: "text:<author>:<text>", "broadcast:<message>", "notice:<n>:<name>".
    QStringList rows(const ChatEntriesModel& model) const {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            // The kind picks the form: a system notice with number 1 for Basel becomes
            // "notice:1:Basel".
            switch (static_cast<TimelineEntry::Kind>(at.data(ChatEntriesModel::KindRole).toInt())) {
            case TimelineEntry::Kind::Text:
                out << QStringLiteral("text:%1:%2")
                           .arg(at.data(ChatEntriesModel::AuthorRole).toString(),
                                at.data(ChatEntriesModel::TextRole).toString());
                break;
            case TimelineEntry::Kind::Broadcast:
                out << QStringLiteral("broadcast:") + at.data(ChatEntriesModel::MessageRole).toString();
                break;
            case TimelineEntry::Kind::System:
                out << QStringLiteral("notice:%1:%2")
                           .arg(at.data(ChatEntriesModel::NoticeRole).toInt())
                           .arg(at.data(ChatEntriesModel::MemberNameRole).toString());
                break;
            }
        }
        return out;
    }
    QStringList rows() const { return rows(*screen->timeline()); }

    QList<Alert> alerts() const {
        QList<Alert> out;
        // The gain comes from the current personal settings, so a buffer is recognised only when
        // those settings match the ones it was played with.
        const double gain = alertGain(personal.settings());
        for (const QList<float>& samples : played) {
            for (const Alert alert :
                 {Alert::Join, Alert::Leave, Alert::Mention, Alert::Broadcast, Alert::Muted,
                  Alert::HandRaised, Alert::MicGranted, Alert::MicRevoked, Alert::Knock}) {
                // Every played buffer is compared sample for sample with each alert rendered
                // afresh; a buffer matching none leaves no entry.
                if (samples == renderAlert(alert, AlertPlayer::kSampleRate, gain))
                    out << alert;
            }
        }
        return out;
    }

    QStringList toastTitles() const {
        QStringList out;
        for (int row = 0; row < toasts.rowCount(); ++row)
            out << toasts.data(toasts.index(row), ToastQueue::TitleRole).toString();
        return out;
    }

    // The members list as "name[#hand][!muted][~ignored]" in row order.
    QStringList members() const {
        QStringList out;
        const MembersModel& model = *screen->members();
        for (int row = 0; row < model.count(); ++row) {
            const MemberRow& r = model.at(row);
            QString text = r.member.name;
            // A hand number of zero means no raised hand, so nothing is added.
            if (r.handNumber)
                text += QLatin1Char('#') + QString::number(r.handNumber);
            if (r.muted)
                text += QLatin1Char('!');
            if (r.ignored)
                text += QLatin1Char('~');
            out << text;
        }
        return out;
    }
};

// The user's own join notice, which the screen shows first: notice 0 with the name Layla.
const QString kOwnJoin = QStringLiteral("notice:0:Layla");

} // namespace

class RoomScreenTest : public QObject {
    Q_OBJECT

private slots:
    void hubEventsBecomeEntriesAndAlerts() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal", "ADMIN"), participant(kBasel, "Basel")}));
        s.event("RoomMessage", line(1, identity(kAmal, "Amal"), "hello @Layla, welcome"));
        // The same id again: the rows below hold one copy.
        s.event("RoomMessage", line(1, identity(kAmal, "Amal"), "hello @Layla, welcome")); // again
        s.event("RoomMessage", line(2, me(), "thanks Layla"));
        s.event("RoomBroadcast", withRoom({{"id", lineId(3)},
                                           {"sender", identity(kAmal, "Amal")},
                                           {"message", "Tea at nine"},
                                           {"sentAt", test::kEventTime}}));
        s.event("RoomJoined", withRoom({{"participant", participant(kCyrus, "Cyrus")}}));
        s.event("RoomLeft", withRoom({{"participantId", kBasel}}));
        s.event("RoomSettingsChanged", withRoom({{"changedBy", "Amal"}}));
        // From these rows the notice numbers read 0 for a join, 1 for a leave, 2 for a settings
        // change and, below, 3 for a cleared chat.
        QCOMPARE(s.rows(),
                 (QStringList{kOwnJoin, "text:Amal:hello @Layla, welcome", "text:Layla:thanks Layla",
                              "broadcast:Tea at nine", "notice:0:Cyrus", "notice:1:Basel", "notice:2:Amal"}));
        // One's own lines, arrivals and announcements make no mention sound.
        QCOMPARE(s.alerts(),
                 (QList<Alert>{Alert::Mention, Alert::Mention, Alert::Broadcast, Alert::Join, Alert::Leave}));
        // Row 0 is the user's own join, so row 1 is Amal's line naming Layla, coloured for Amal's
        // ADMIN rank.
        const QModelIndex mention = s.screen->timeline()->index(1);
        QVERIFY(mention.data(ChatEntriesModel::MentionsMeRole).toBool());
        QCOMPARE(mention.data(ChatEntriesModel::NameColourRole).value<QColor>(), s.theme.rankAdmin());

        // Notices as styled text: names escaped, joins right to left, the rest in the interface's
        // direction.
        const auto markup = [&](int row) {
            return s.screen->timeline()->index(row).data(ChatEntriesModel::NoticeMarkupRole).toString();
        };
        // Row 4 is Cyrus's join, marked right to left with U+200F; row 6 is the settings notice,
        // marked left to right with U+200E.
        QCOMPARE(markup(4), QStringLiteral("\u200F<b>Cyrus</b> <font color=\"%1\">joined the room</font>")
                                .arg(s.theme.joinedText().name()));
        QCOMPARE(markup(6), QStringLiteral("\u200E<b>Amal</b> has updated the room settings"));
        s.event("RoomSettingsChanged", withRoom({{"changedBy", "<i>Eve</i> & co"}}));
        // The name is escaped before it goes into the markup: "<" becomes "&lt;" and "&" becomes
        // "&amp;".
        QCOMPARE(
            markup(7),
            QStringLiteral("\u200E<b>&lt;i&gt;Eve&lt;/i&gt; &amp; co</b> has updated the room settings"));

        s.event("MessageDeleted", withRoom({{"messageId", lineId(2)}}));
        // Still 7: the second settings notice made 8 rows, and deleting the user's own line takes
        // one away.
        QCOMPARE(s.rows().size(), 7);
        s.event("ChatCleared", withRoom({{"by", "Amal"}}));
        // The clear came after the join: the own join notice goes with the rest.
        QCOMPARE(s.rows(), (QStringList{"notice:3:Amal"}));
    }

    void someoneGoneKeepsTheirNameOnTheirLines() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal"), participant(kBasel, "Basel", "ADMIN")}));
        s.event("RoomMessage", line(1, identity(kBasel, "Basel"), "bye all"));
        s.event("RoomLeft", withRoom({{"participantId", kBasel}}));
        // The user is a MASTER_GIRL, so first.
        QCOMPARE(s.members(), (QStringList{"Layla", "Amal"}));
        // Row 1, after the own join notice, is Basel's line, though Basel has left the list.
        const QModelIndex row = s.screen->timeline()->index(1);
        QCOMPARE(row.data(ChatEntriesModel::AuthorRole).toString(), QStringLiteral("Basel"));
        // Remembered as the list had them, rank included.
        QCOMPARE(row.data(ChatEntriesModel::AuthorRankRole).toInt(), static_cast<int>(DisplayRank::Admin));
    }

    void ignoringHidesEarlierLinesAndDropsNewOnes() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal"), participant(kBasel, "Basel")}));
        s.event("RoomMessage", line(1, identity(kAmal, "Amal"), "first"));
        s.event("RoomMessage", line(2, identity(kBasel, "Basel"), "second"));
        // Hiding does not delete: the lines come back when the ignore is lifted.
        s.screen->toggleIgnore(kAmal);
        QCOMPARE(s.rows(), (QStringList{kOwnJoin, "text:Basel:second"}));
        QCOMPARE(s.members(), (QStringList{"Layla", "Amal~", "Basel"}));
        // Arrives while Amal is ignored, so it is dropped rather than hidden.
        s.event("RoomMessage", line(3, identity(kAmal, "Amal"), "while ignored"));
        s.screen->toggleIgnore(kAmal);
        // Back as they were, but the line sent meanwhile is gone for good.
        QCOMPARE(s.rows(), (QStringList{kOwnJoin, "text:Amal:first", "text:Basel:second"}));
        // One toast for each toggle.
        QCOMPARE(s.toastTitles(), (QStringList{"Amal is ignored", "Amal is no longer ignored"}));
    }

    void cameraSignalsReachTheCameraViews() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal"), participant(kBasel, "Basel")}));
        // A camera signal from Amal turns into a toast; the checks below show no camera state
        // changes with it.
        s.event("CameraViewSignal", withRoom({{"fromId", kAmal}, {"fromName", "Amal"}, {"action", "KICK"}}));
        QCOMPARE(s.toastTitles(), QStringList{"Amal stopped you watching their camera"});
        // Without a camera on, a row offers nothing to watch and its menu item reads as usual.
        const MembersModel& rows = *s.screen->members();
        const QModelIndex amal = rows.index(rows.find(kAmal));
        QCOMPARE(amal.data(MembersModel::CameraRole).toInt(), int(MemberCamera::Off));
        QCOMPARE(amal.data(MembersModel::CameraTitleRole).toString(), QString());
        QCOMPARE(amal.data(MembersModel::CameraItemRole).toString(), "Watch camera");
        const QVariantMap card = s.screen->memberCard(kAmal);
        QCOMPARE(card.value("camera").toInt(), int(MemberCamera::Off));
        QCOMPARE(card.value("cameraItem").toString(), "Watch camera");
        QCOMPARE(s.screen->cameras()->stripModel()->count(), 0);
    }

    void membersListOrderAndStatusLine() {
        Screen s;
        // Before the list comes, only the user, and one online.
        QCOMPARE(s.members(), (QStringList{"Layla"}));
        // The hub was never started, so the line still reads as connecting.
        QCOMPARE(s.screen->presenceText(), QStringLiteral("Connecting…"));
        QVERIFY(s.load({
            participant(kAmal, "Amal", "ROOT"),
            participant(kBasel, "Basel", {}, {{"handRaisedAt", "2026-03-01T10:00:05Z"}}),
            participant(kCyrus, "Cyrus", {}, {{"isSpeaker", true}}),
            participant("f6f6f6f6-6666-4666-8666-666666666666", "Dana", {},
                        {{"handRaisedAt", "2026-03-01T10:00:01Z"}}),
        }));
        // The microphone first, then hands by time, then the rest by rank; a ROOT without the
        // microphone comes after a GUEST holding it.
        QCOMPARE(s.members(), (QStringList{"Cyrus", "Dana#1", "Basel#2", "Amal", "Layla"}));
        // Without voice settings there is no limit to show beside the one speaker.
        QCOMPARE(s.screen->speakersText(), QStringLiteral("1 speakers"));
        s.parts.server.enqueue(s.route("GET", "/voice/settings"),
                               ScriptedReply::json(200, QJsonObject{{"maxSpeakers", 3},
                                                                    {"micMode", "HAND_RAISE"},
                                                                    {"maxCameras", QJsonValue::Null}}));
        s.hub->reloadVoiceSettings();
        // maxSpeakers 3 from the reply adds the limit: "1 / 3 speakers".
        QTRY_COMPARE_WITH_TIMEOUT(s.screen->speakersText(), QStringLiteral("1 / 3 speakers"), 5000);
        s.event("ParticipantMuted", withRoom({{"participantId", kAmal}, {"until", QJsonValue::Null}}));
        // Row 3 is Amal, by the order checked above.
        QCOMPARE(s.members().at(3), QStringLiteral("Amal!"));
        s.event("ParticipantTyping", withRoom({{"participantId", kAmal}, {"typing", true}}));
        QVERIFY(s.screen->members()->at(3).member.typing);
    }

    void privateChatsHaveTabsAndUnreadCounts() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal"), participant(kBasel, "Basel")}));
        QJsonObject received = line(1, identity(kAmal, "Amal"), "psst");
        received.insert("toId", kMeId);
        s.event("PrivateMessage", received);
        // Counted once as unread, though each copy plays the mention sound, as the alerts below
        // show.
        s.event("PrivateMessage", received); // the same line again
        QCOMPARE(s.screen->tabs().size(), 1);
        QCOMPARE(s.screen->tabs().first().toMap().value("unread").toInt(), 1);
        QCOMPARE(s.alerts(), (QList<Alert>{Alert::Mention, Alert::Mention}));

        // Opening the chat clears its unread count and points the composer at it.
        s.screen->selectChat(kAmal);
        QCOMPARE(s.screen->tabs().first().toMap().value("unread").toInt(), 0);
        QCOMPARE(s.rows(*s.screen->privateLines()), (QStringList{"text:Amal:psst"}));
        QCOMPARE(s.screen->composer()->placeholder(), QStringLiteral("Private chat: Amal"));
        // The chat shown takes new lines as they come, without highlight or delete button.
        received = line(2, identity(kAmal, "Amal"), "Layla?");
        received.insert("toId", kMeId);
        // A line for the open chat adds a row but no unread count.
        s.event("PrivateMessage", received);
        QCOMPARE(s.rows(*s.screen->privateLines()).size(), 2);
        const QModelIndex last = s.screen->privateLines()->index(1);
        QVERIFY(!last.data(ChatEntriesModel::MentionsMeRole).toBool());
        QVERIFY(!last.data(ChatEntriesModel::DeletableRole).toBool());
        QCOMPARE(s.screen->tabs().first().toMap().value("unread").toInt(), 0);

        // Closing the chat shown selects none, and the composer returns to the room.
        s.screen->closeChat(kAmal);
        QCOMPARE(s.screen->selectedChat(), QString());
        QCOMPARE(s.screen->composer()->placeholder(), QStringLiteral("Type a message…"));
    }

    void rejectedAndIgnoredPrivateLinesLeaveNoTrace() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal"), participant(kBasel, "Basel")}));
        // Rejection is judged when the line arrives: turning it off again below does not bring the
        // first line back.
        s.personal.update(PersonalSettingsPatch{.rejectPrivateMessages = true});
        QJsonObject received = line(1, identity(kAmal, "Amal"), "psst");
        received.insert("toId", kMeId);
        s.event("PrivateMessage", received);
        s.personal.update(PersonalSettingsPatch{.rejectPrivateMessages = false});
        // Basel is ignored before Basel's private line arrives, so it too leaves no tab and no
        // sound.
        s.screen->toggleIgnore(kBasel);
        received = line(2, identity(kBasel, "Basel"), "hey");
        received.insert("toId", kMeId);
        s.event("PrivateMessage", received);
        QVERIFY(s.screen->tabs().isEmpty());
        QVERIFY(s.alerts().isEmpty());
    }

    void aMuteBlocksTheChatBarUntilItRunsOut() {
        Screen s;
        QVERIFY(s.load({participant(kAmal, "Amal")}));
        // The end, 1,005,000 ms, is 5000 ms after kNow, on the test clock.
        s.event("ParticipantMuted", withRoom({{"participantId", kMeId}, {"until", "1970-01-01T00:16:45Z"}}));
        QCOMPARE(s.screen->composer()->placeholder(), QStringLiteral("You are muted"));
        QCOMPARE(s.alerts(), (QList<Alert>{Alert::Muted}));
        QCOMPARE(s.members().first(), QStringLiteral("Layla!"));
        // One millisecond short of the end, the chat bar is still blocked for the mute.
        s.parts.time.advance(4999ms); // the mute ends 5000 ms from now
        QCOMPARE(s.screen->composer()->placeholder(), QStringLiteral("You are muted"));
        // Two more milliseconds pass the end, and the mute's timer fires on the advance, with no
        // real wait.
        s.parts.time.advance(2ms);
        // Not connected here, so still disabled, but no longer for the mute.
        QCOMPARE(s.screen->composer()->placeholder(), QStringLiteral("Type a message…"));
        QCOMPARE(s.members().first(), QStringLiteral("Layla"));
    }

    void deletingAsksTheServiceFirst_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("removed");
        // 204 means the service agreed; 403 brings an error message and a refusal.
        QTest::newRow("agreed") << 204 << true;
        QTest::newRow("refused") << 403 << false;
    }
    void deletingAsksTheServiceFirst() {
        QFETCH(int, status);
        QFETCH(bool, removed);
        Screen s;
        // Amal is ADMIN and Basel ROOT, against the user's own MASTER rank.
        QVERIFY(s.load({participant(kAmal, "Amal", "ADMIN"), participant(kBasel, "Basel", "ROOT")}));
        s.event("RoomMessage", line(1, identity(kAmal, "Amal"), "mine to delete"));
        s.event("RoomMessage", line(2, identity(kBasel, "Basel"), "above me"));
        // A MASTER may delete an ADMIN's line but not a ROOT's.
        QVERIFY(s.screen->timeline()->index(1).data(ChatEntriesModel::DeletableRole).toBool());
        QVERIFY(!s.screen->timeline()->index(2).data(ChatEntriesModel::DeletableRole).toBool());

        // The agreed case replies with an empty 204; the refused case with a JSON message.
        s.parts.server.enqueue(s.route("DELETE", "/chat/messages/" + lineId(1)),
                               status == 204
                                   ? ScriptedReply{.status = 204, .body = {}, .headers = {}}
                                   : ScriptedReply::json(status, QJsonObject{{"message", "Not yours"}}));
        // Both spies exist before the delete, so whichever outcome comes first is caught.
        QSignalSpy rows(s.screen->timeline(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy toasts(&s.toasts, &QAbstractItemModel::rowsInserted);
        s.screen->deleteLine(lineId(1));
        QVERIFY(removed ? rows.wait(5000) : toasts.wait(5000));
        // Three rows to begin with: the own join and the two lines; an agreed delete leaves two.
        QCOMPARE(s.rows().size(), removed ? 2 : 3);
        QCOMPARE(s.toastTitles(), removed ? QStringList{} : QStringList{"Couldn't delete the message"});
        // Not deletable: no request goes out at all.
        s.screen->deleteLine(lineId(2));
        // A line that may not be deleted sends no request, so only the list load and the first
        // delete reach the server.
        QCOMPARE(s.parts.server.requests().size(), 2); // the list and the one delete
    }

    void theRoomsColoursDressTheWindowWhileItShowsTheRoom() {
        Screen s;
        // Kept to show the theme returns to its own title colour once the screen stops.
        const QColor themeTitle = s.theme.titlebar();
        QJsonObject design{{"titleColor", "#ffff00"},
                           {"backgroundColor", "#336699"},
                           {"isBackgroundFlat", false},
                           {"frameColor", "#000000"},
                           {"selectionColor", QJsonValue::Null},
                           {"textColor", "#111111"},
                           {"colorTemplate", "v1;s=3;r=#1b0ebe"},
                           {"chatStyle", "MODERN"},
                           {"mobileTheme", 0}};
        // The settings come with the hub's start, the only reply queued for it.
        QVERIFY(s.loadSettings({{"roomTitle", "Evening chat"},
                                {"welcomeMessage", "  Hello there  "},
                                {"design", design},
                                {"smileysEnabled", false},
                                {"privateMessages", QJsonObject{{"whoCanSend", "MEMBERS_AND_MODERATORS"}}},
                                {"advanced", QJsonObject{{"allowAddingMasterNames", false},
                                                         {"allowMastersToChangeSettings", false},
                                                         {"disableEntryIcons", true},
                                                         {"disableLinksInChat", false}}}}));
        QCOMPARE(s.theme.titlebar(), QColor("#ffff00"));
        // The primary colour comes from the colour template, not the title colour.
        QCOMPARE(s.theme.primary(), QColor("#1b0ebe")); // the title reads too faintly on white
        QCOMPARE(s.theme.roomFrameForeground(), QColor(Qt::white));
        QVERIFY(s.theme.glossy());
        QVERIFY(s.screen->modern());
        QVERIFY(!s.screen->smileys());
        // Surrounding spaces are trimmed and the text is marked right to left.
        QCOMPARE(s.screen->welcomeText(), QStringLiteral("\u200FHello there"));
        QCOMPARE(s.screen->backdropKind(), static_cast<int>(ChatBackdrop::Kind::Gradient));
        // Entry notices are off: the own join goes too.
        QCOMPARE(s.rows(), QStringList{});
        // Stopping the screen gives the theme back its own colours.
        s.screen->stop();
        QCOMPARE(s.theme.titlebar(), themeTitle);
        QVERIFY(!s.theme.glossy());
    }

    void theSalesRoomGreetsByName() {
        // Built as the sales room, whose greeting uses the user's own name.
        Screen s(true);
        QCOMPARE(s.screen->greeting(), QStringLiteral("\u200FWelcome Layla"));
        QVERIFY(s.screen->welcomeText().startsWith(QStringLiteral("\u200FGifts with every subscription")));
        // Three line breaks: the welcome runs over four lines.
        QCOMPARE(s.screen->welcomeText().count(u'\n'), 3);
    }

    void savedLinesAndRecentSmileysAreKept() {
        Screen s;
        // Lines are trimmed and empty ones dropped, so only "hi" and "bye" become choices.
        s.screen->saveLines({"  hi  ", "", "bye"});
        // Twelve saved lines whatever was given; only the non-empty ones show as choices.
        QCOMPARE(s.screen->savedLines().size(), 12);
        QCOMPARE(s.screen->savedChoices(), (QStringList{"hi", "bye"}));
        // With no recent smileys the picker opens on tab 1; after a pick it opens on the recent
        // tab, 0.
        QCOMPARE(s.screen->openingSmileyTab(), 1);
        s.screen->pickSmiley(QStringLiteral("😀"));
        s.screen->pickSmiley(QStringLiteral("❤️"));
        // A smiley picked again adds no second entry.
        s.screen->pickSmiley(QStringLiteral("😀"));
        QCOMPARE(s.screen->recentSmileys(), (QStringList{"😀", "❤️"}));
        QCOMPARE(s.screen->openingSmileyTab(), 0);
        // The recent smileys are also written to local storage, and reading them back gives the
        // same list.
        QCOMPARE(readRecentSmileys(s.storage.getItem(recentSmileysKey())), s.screen->recentSmileys());
    }
};

QTEST_GUILESS_MAIN(RoomScreenTest)
#include "tst_room_screen.moc"
