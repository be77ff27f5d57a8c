// SPDX-License-Identifier: MIT
#include "HandoverFixture.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/handover/RoomWindowHandover.h"
#include "foundation/handover/SecondaryWindowLink.h"
#include "foundation/handover/WindowPage.h"
#include "foundation/i18n/Translator.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

using test::handoff;
using test::joinAnswer;
using test::kOtherRoom;
using test::kRoom;
using test::PageUnderTest;

} // namespace

class WindowHandoffTest : public QObject {
    Q_OBJECT

private slots:
    // Encoding a join answer and decoding it again gives back an equal value.
    void joinAnswerDecodes() {
        const auto decoded = JoinResponse::decode(joinAnswer().toJson());
        QVERIFY(decoded);
        QCOMPARE(*decoded, joinAnswer());
    }

    // Each row sets one field, named by a dotted path at most two steps deep, to a bad value; the
    // decode error must name exactly that path.
    void joinAnswerFaultsNameTheirFields_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("empty token") << "sessionToken" << QJsonValue("");
        QTest::newRow("expiry without offset") << "expiresAt" << QJsonValue("2030-01-01T10:00:00");
        QTest::newRow("room id not a uuid") << "room.id" << QJsonValue("lobby");
        QTest::newRow("unknown mode") << "identity.mode" << QJsonValue("OWNER");
        QTest::newRow("unknown rank") << "identity.rank" << QJsonValue("KING");
    }
    void joinAnswerFaultsNameTheirFields() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QJsonObject json = joinAnswer().toJson();
        const QStringList steps = path.split('.');
        if (steps.size() == 1) {
            json[steps[0]] = value;
        } else {
            // toObject() returns a copy, so the nested object is changed and then written back.
            QJsonObject inner = json[steps[0]].toObject();
            inner[steps[1]] = value;
            json[steps[0]] = inner;
        }
        const auto decoded = JoinResponse::decode(json);
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().problems.size(), std::size_t(1));
        QStringList found;
        // std::get throws unless every path step holds a QString.
        for (const PathStep& step : decoded.error().problems.front().path)
            found << std::get<QString>(step);
        QCOMPARE(found.join('.'), path);
    }

    void handoffRoundTrips_data() {
        QTest::addColumn<bool>("expires");
        QTest::newRow("with expiry") << true;
        QTest::newRow("without expiry") << false;
    }
    // A handoff round-trips through JSON both with and without an expiry time.
    void handoffRoundTrips() {
        QFETCH(bool, expires);
        const SessionHandoff original =
            handoff(expires ? std::optional<qint64>(1'700'000'000'123) : std::nullopt);
        QCOMPARE(SessionHandoff::decode(original.toJson()), original);
    }

    // No owner answers, so the page waits: it is still waiting at 9999 ms and turns Missing at
    // 10000 ms, after which it leaves no timer behind.
    void noReplyShowsMissingAfterTheTimeout() {
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        PageUnderTest me(system, time, {WindowKind::Me, kRoom});
        QCOMPARE(me.page.state(), WindowPage::State::Waiting);
        time.advance(9999ms);
        QCoreApplication::processEvents();
        QCOMPARE(me.page.state(), WindowPage::State::Waiting);
        time.advance(1ms);
        QCOMPARE(me.page.state(), WindowPage::State::Missing);
        QCOMPARE(time.pending(), std::size_t(0));
    }

    // The room window owns the management link. open() creates the window and passes the section
    // along, and the page receives both the handoff and that value.
    void ownerAnswersWithSessionAndValue() {
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        WindowService room(labelFor({WindowKind::Room, kRoom}), &system);
        SecondaryWindowLink management(room, {WindowKind::RoomManagement, kRoom},
                                       [] { return std::optional(handoff(std::nullopt)); });
        QCOMPARE(management.open(QJsonObject{{"section", "accounts"}}, "Room Management"),
                 OpenOutcome::Created);
        PageUnderTest page(system, time, {WindowKind::RoomManagement, kRoom});
        QTRY_COMPARE(page.page.state(), WindowPage::State::In);
        QCOMPARE(page.page.handoff(), std::optional(handoff(std::nullopt)));
        QCOMPARE(page.page.reply().value("section").toString(), "accounts");
        QCOMPARE(time.pending(), std::size_t(0)); // no expiry, no timer

        // stop() destroys the window it opened, which the fake system records as a call.
        management.stop();
        QVERIFY(system.calls.contains("destroy room-manage-" + kRoom));
    }

    void replyForAnotherRoomIsMissing() {
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        WindowService room(labelFor({WindowKind::Room, kRoom}), &system);
        SecondaryWindowLink me(room, {WindowKind::Me, kRoom},
                               [] { return std::optional(handoff(std::nullopt, kOtherRoom)); });
        me.setExtension(QJsonObject{
            {"values", QJsonObject{{"status", "away"}, {"avatarIndex", 1}, {"settings", QJsonObject{}}}}});
        // The owner is in another room, so it does not answer; the page gives up after the time-out.
        PageUnderTest page(system, time, {WindowKind::Me, kRoom});
        QCoreApplication::processEvents();
        QCOMPARE(page.page.state(), WindowPage::State::Waiting);
        // Advancing by the full request timeout turns the page Missing.
        time.advance(SessionRequest::kTimeout);
        QCOMPARE(page.page.state(), WindowPage::State::Missing);
    }

    // Each row gives a window kind, the fields passed to open(), and the event and payload
    // expected when an open window is opened again; for Warning, the payload is the target object
    // itself.
    void focusedWindowIsRetargeted_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("sent");
        const QJsonObject target{{"id", "p2"}, {"name", "Kim"}};
        QTest::newRow("management section")
            << int(WindowKind::RoomManagement) << QJsonObject{{"section", "banned"}}
            << "room-management-window:section" << QJsonObject{{"section", "banned"}};
        QTest::newRow("warning target") << int(WindowKind::Warning) << QJsonObject{{"target", target}}
                                        << "warning-window:target" << target;
    }
    void focusedWindowIsRetargeted() {
        QFETCH(int, kind);
        QFETCH(QJsonObject, fields);
        QFETCH(QString, event);
        QFETCH(QJsonObject, sent);
        test::FakeWindowSystem system;
        WindowService room(labelFor({WindowKind::Room, kRoom}), &system);
        const WindowAddress address{WindowKind(kind), kRoom};
        SecondaryWindowLink link(room, address, [] { return std::optional(handoff(std::nullopt)); });
        WindowService window(labelFor(address), &system);
        QList<QJsonObject> received;
        // The subscription is held for the whole test so that events keep arriving.
        const Subscription listening = window.listen(event, [&](const QJsonObject& p) { received << p; });
        QCOMPARE(link.open(fields, "title"), OpenOutcome::Created);
        QCoreApplication::processEvents();
        QVERIFY(received.isEmpty()); // a new window asks for its value itself
        // A second open() focuses the existing window and sends it the new value as an event.
        QCOMPARE(link.open(fields, "title"), OpenOutcome::Focused);
        QTRY_COMPARE(received, QList<QJsonObject>{sent});
    }

    // The expiry delay is clamped like a timer lap: a past expiry closes at once, and
    // 5,000,000,000 ms becomes 2,147,483,647 ms.
    void expiryClosesTheWindow_data() {
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<qint64>("closesAfter");
        QTest::newRow("in five seconds") << qint64(5000) << qint64(5000);
        QTest::newRow("already past") << qint64(-60000) << qint64(0);
        QTest::newRow("beyond the longest delay") << qint64(5'000'000'000) << qint64(2147483647);
    }
    void expiryClosesTheWindow() {
        QFETCH(qint64, expiresIn);
        QFETCH(qint64, closesAfter);
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        time.advance(1'000'000ms); // the epoch is not special
        // The expiry is absolute, based on the manual clock's current time.
        const qint64 expiresAt = time.now().count() + expiresIn;
        WindowService room(labelFor({WindowKind::Room, kRoom}), &system);
        SecondaryWindowLink vote(room, {WindowKind::VoteRequest, kRoom},
                                 [=] { return std::optional(handoff(expiresAt)); });
        vote.setExtension(QJsonObject{});
        PageUnderTest page(system, time, {WindowKind::VoteRequest, kRoom});
        QTRY_COMPARE(page.page.state(), WindowPage::State::In);
        const QString close = test::FakeWindowSystem::closeCall(labelFor({WindowKind::VoteRequest, kRoom}));
        // With a zero delay there is no earlier moment to check, so only the final 1 ms step runs.
        if (closesAfter > 0) {
            time.advance(std::chrono::milliseconds(closesAfter - 1));
            QVERIFY(!system.calls.contains(close));
        }
        time.advance(1ms);
        QVERIFY(system.calls.contains(close));
    }

    // openRoomWindow titles the window from the join answer and keeps the session pending until
    // the first room page takes it, along with avatar index 7.
    void pendingRoomSessionIsHandedOutOnce() {
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        Translator translator(Translations::builtIn());
        ToastQueue toasts(translator, time);
        WindowService main("main", &system);
        RoomWindowHandover handover(main, toasts);
        handover.start();
        const QString label = labelFor({WindowKind::Room, kRoom});

        QCOMPARE(handover.openRoomWindow(joinAnswer(), 7), OpenOutcome::Created);
        QCOMPARE(system.windows.value(label).options.title, "Lobby");
        QVERIFY(handover.hasPending(label));

        PageUnderTest first(system, time, {WindowKind::Room, kRoom});
        QTRY_COMPARE(first.page.state(), WindowPage::State::In);
        QCOMPARE(first.page.joinResponse(), std::optional(joinAnswer()));
        QCOMPARE(first.page.reply().value("avatarIndex").toInt(), 7);
        QVERIFY(!handover.hasPending(label));

        // A reloaded room window asks again and finds nothing.
        PageUnderTest reloaded(system, time, {WindowKind::Room, kRoom});
        // Two event-loop passes let the reloaded page's request and any reply go through before
        // the Waiting check.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(reloaded.page.state(), WindowPage::State::Waiting);
        time.advance(SessionRequest::kTimeout);
        QCOMPARE(reloaded.page.state(), WindowPage::State::Missing);
    }

    // Once started, the handover listens for the join window's "joined" event sent to main and
    // opens the room window from its session.
    void joinResultOpensTheRoomWindow() {
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        Translator translator(Translations::builtIn());
        ToastQueue toasts(translator, time);
        WindowService main("main", &system);
        RoomWindowHandover handover(main, toasts);
        handover.start();
        WindowService join("room-join", &system);
        join.emitTo("main", "join-window:joined",
                    QJsonObject{{"session", joinAnswer().toJson()}, {"avatarIndex", 2}});
        QTRY_VERIFY(system.windows.contains(labelFor({WindowKind::Room, kRoom})));
    }

    // Setting `failure` makes window creation fail: openRoomWindow returns a false value, drops
    // the pending session, and shows an error toast with the default title and the failure text.
    void failedOpenDropsThePendingSession() {
        test::FakeWindowSystem system;
        test::ManualScheduler time;
        Translator translator(Translations::builtIn());
        ToastQueue toasts(translator, time);
        WindowService main("main", &system);
        RoomWindowHandover handover(main, toasts);
        system.failure = "no more windows";
        QVERIFY(!handover.openRoomWindow(joinAnswer(), 0));
        QVERIFY(!handover.hasPending(labelFor({WindowKind::Room, kRoom})));
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.data(toasts.index(0), ToastQueue::TitleRole).toString(),
                 ToastQueue::defaultErrorTitle());
        QCOMPARE(toasts.data(toasts.index(0), ToastQueue::DescriptionRole).toString(), "no more windows");
    }
};

QTEST_MAIN(WindowHandoffTest)
#include "tst_window_handoff.moc"
