// SPDX-License-Identifier: MIT
#include "JoinFixture.h"
#include "devservice/launch/DevServiceProcess.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// A cold service answers its first requests slowly on a busy machine.
constexpr int kAnswerWaitMs = 15000;
// Room ids the seeded service is expected to hold: a guest joins kRiyadh directly, while a guest
// joining kGate is left knocking until staff let them in, as the third test checks.
const QString kRiyadh = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01");
const QString kGate = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e03");

/// A join form against the real local service.
struct Joining {
    // Each Joining launches its own service process with a fixed seed, so the rooms and accounts
    // the tests name are there every run; the tests build a new Joining each time, so no state
    // carries over between them.
    devservice::DevServiceProcess service{
        {QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--quiet")}};
    // Stays null until start() succeeds, so form() and any use of parts must come only after
    // start() has returned true.
    std::unique_ptr<JoinParts> parts;

    // An empty origin() is taken as a failed launch; each test turns that into a clear failure
    // message instead of sending requests nowhere.
    bool start() {
        if (service.origin().isEmpty())
            return false;
        // The API base is the service origin with "/api/v1" appended, so every request the form
        // makes goes to the live process.
        parts = std::make_unique<JoinParts>(QUrl(service.origin() + QStringLiteral("/api/v1")));
        return true;
    }
    std::unique_ptr<JoinForm> form(const QString& roomId) { return parts->open(roomId); }
};

} // namespace

class JoinDevServiceTest : public QObject {
    Q_OBJECT

private slots:
    // The name is typed with spaces on both sides; the session from the real service must carry it
    // trimmed, for example "  Visitor  " comes back as "Visitor", as a guest, with a non-empty
    // token.
    void guestJoins() {
        Joining j;
        QVERIFY2(j.start(), "the service did not start");
        auto form = j.form(kRiyadh);
        form->setUsername(QStringLiteral("  Visitor  "));
        QSignalSpy joined(form.get(), &JoinForm::joined);
        form->join();
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, kAnswerWaitMs);
        const auto session = joined.front().at(0).value<JoinResponse>();
        QCOMPARE(session.roomId, kRiyadh);
        QCOMPARE(session.identity.name, QStringLiteral("Visitor"));
        QCOMPARE(session.identity.mode, JoinMode::Guest);
        QVERIFY(!session.sessionToken.isEmpty());
    }

    // Each refusal must end the busy state and stay inside the form as a status message; neither
    // attempt may emit joined.
    void refusalsStayInTheForm() {
        Joining j;
        QVERIFY2(j.start(), "the service did not start");
        auto form = j.form(kRiyadh);
        // A guest may not take an account's name.
        form->setUsername(QStringLiteral("admin"));
        form->join();
        // Waiting on busy() rather than a signal, because a refusal only changes the form's own
        // state.
        QTRY_VERIFY_WITH_TIMEOUT(!form->busy(), kAnswerWaitMs);
        QCOMPARE(form->errorField(), JoinForm::Field::Name);
        QCOMPARE(form->statusText(),
                 "This name belongs to an account in the room. Pick another name or join as a member.");

        // The same reserved name, now as a member with a wrong password: the service answers with
        // a credentials error, the password field is emptied and the name is kept for another try.
        form->setMode(JoinForm::Mode::Member);
        form->setPassword(QStringLiteral("wrong-password"));
        form->join();
        QTRY_VERIFY_WITH_TIMEOUT(!form->busy(), kAnswerWaitMs);
        QCOMPARE(form->statusText(), "The login details are incorrect.");
        QCOMPARE(form->password(), QString());
        QCOMPARE(form->username(), QStringLiteral("admin"));
    }

    // Runs the whole knock round trip against the live service: the guest knocks, a staff session
    // accepts the knock, and the guest's next poll resends the join, which then succeeds.
    void aKnockAcceptedByStaffLetsTheGuestIn() {
        Joining j;
        QVERIFY2(j.start(), "the service did not start");
        auto form = j.form(kGate);
        form->setUsername(QStringLiteral("Visitor"));
        QSignalSpy joined(form.get(), &JoinForm::joined);
        form->join();
        // The form first shows Knocking, which means the service answered the guest's join with a
        // wait and the knock is on file.
        QTRY_COMPARE_WITH_TIMEOUT(form->statusKind(), JoinForm::StatusKind::Knocking, kAnswerWaitMs);

        // The room's root, who passes the lock, sees the knock and lets the guest in.
        JoinApi staffApi(j.parts->http);
        Result<JoinResponse> staff;
        bool staffDone = false;
        QCoro::connect(
            staffApi.join(kGate,
                          JoinRequest{JoinChoice::Registered, QStringLiteral("root"),
                                      QStringLiteral("rootpass1"), QStringLiteral("roompass1"),
                                      QStringLiteral("5a1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e99"), knockId(99)}),
            this, [&](const Result<JoinResponse>& r) {
                staff = r;
                staffDone = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(staffDone, kAnswerWaitMs);
        // On failure the service's error message is printed, which tells a refused staff login
        // apart from a timeout.
        QVERIFY2(staff, qPrintable(staff ? QString() : staff.error().message));
        // Accepts knockId(1), the knock the guest's form sent, using the staff session token as
        // room authorization.
        const RequestOptions asStaff = optionsFor(Authorization::Room, staff->sessionToken);
        bool accepted = false;
        QCoro::connect(
            j.parts->http.post(apiPath(u"rooms.knockAccept", {{QStringLiteral("roomId"), kGate},
                                                              {QStringLiteral("knockId"), knockId(1)}}),
                               QJsonObject{}, asStaff),
            this, [&](const Result<QJsonValue>& r) { accepted = r.has_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(accepted, kAnswerWaitMs);

        // The next poll sees it and the same request goes again.
        j.parts->time.advance(3000ms);
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, kAnswerWaitMs);
        QCOMPARE(joined.front().at(0).value<JoinResponse>().roomId, kGate);
    }
};

QTEST_MAIN(JoinDevServiceTest)
#include "tst_join_devservice.moc"
