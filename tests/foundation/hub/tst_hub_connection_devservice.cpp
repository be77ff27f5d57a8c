// SPDX-License-Identifier: MIT
// The hub connection against the local service's real hub, over each transport.
#include "HubTestSupport.h"
#include "ServiceFixture.h"
#include "foundation/errors/HubErrors.h"
#include "foundation/hub/HubFailure.h"

using namespace tarnwick;
using namespace tarnwick::test;
using devservice::test::ServiceFixture;
using namespace std::chrono_literals;

namespace {

// Style object every test message line carries next to its text.
const QJsonObject kStyle{{"bold", false}, {"color", ""}, {"size", 14}};

// Builds SendMessage's argument list: one object holding the text and kStyle.
QJsonArray line(const QString& text) {
    return QJsonArray{QJsonObject{{"text", text}, {"style", kStyle}}};
}

} // namespace

// Lets the test data columns hold HubTransportType values.
Q_DECLARE_METATYPE(tarnwick::HubTransportType)

class HubConnectionDevserviceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

    QUrl hubUrl() const { return QUrl(f->base() + QStringLiteral("/hub/rooms")); }

    // Each client joins the service as a new guest and connects with that guest's token. It is
    // limited to one transport and runs on the service's clock.
    std::unique_ptr<HubClient> client(const QString& name, HubTransportType transport) {
        const QString token = ServiceFixture::tokenOf(f->joinGuest(name));
        return std::make_unique<HubClient>(hubOptions(hubUrl(), token, {transport}), f->clock);
    }

    // Shared data function that gives one row per transport. Qt runs init and cleanup around each
    // row, so every row gets a fresh service.
    static void transports() {
        QTest::addColumn<HubTransportType>("transport");
        QTest::newRow("WebSockets") << HubTransportType::WebSockets;
        QTest::newRow("LongPolling") << HubTransportType::LongPolling;
    }

private slots:
    // A new service per test row, so connections and guests never carry over between rows.
    void init() { f = std::make_unique<ServiceFixture>(); }
    void cleanup() { f.reset(); }

    void invokesAndHearsEvents_data() { transports(); }
    void invokesAndHearsEvents() {
        QFETCH(HubTransportType, transport);
        const auto alpha = client(QStringLiteral("Alpha"), transport);
        const auto bravo = client(QStringLiteral("Bravo"), transport);
        QList<QJsonArray> heard;
        // Method names match whatever their case.
        const Subscription subscription =
            (*bravo)->on(QStringLiteral("roommessage"),
                         [&](const JsonNode& arguments) { heard << arguments.toQt().toArray(); });

        QVERIFY(settled((*alpha)->start())->has_value());
        QVERIFY(settled((*bravo)->start())->has_value());
        QCOMPARE(alpha->states, (QStringList{"connecting", "connected"}));
        QCOMPARE((*alpha)->transportType(), transport);
        QVERIFY(!(*alpha)->connectionId().isEmpty());

        // A non-Latin text checks that it comes back unchanged in both the reply and the
        // broadcast.
        const auto reply =
            settled((*alpha)->invoke(QStringLiteral("SendMessage"), line(QStringLiteral("مرحبا"))));
        QVERIFY(reply && reply->has_value());
        const QJsonObject message = (*reply)->toObject();
        QCOMPARE(message.value(QStringLiteral("text")).toString(), QStringLiteral("مرحبا"));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, kHubNetworkWaitMs);
        // The broadcast Bravo hears holds the same message id that Alpha's reply returned.
        QCOMPARE(heard.front().first().toObject().value(QStringLiteral("id")),
                 message.value(QStringLiteral("id")));

        // A void method completes with null.
        const auto typing = settled((*alpha)->invoke(QStringLiteral("SetTyping"), QJsonArray{true}));
        QVERIFY(typing && typing->has_value());
        QVERIFY((*typing)->isNull());
        // A send expects no completion and only reports whether it could be queued.
        QVERIFY((*alpha)->send(QStringLiteral("SetTyping"), QJsonArray{false}).has_value());
    }

    void failuresKeepTheServersText_data() {
        QTest::addColumn<HubTransportType>("transport");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // Each transport gets two rows. The code column is what hubErrorCode derives from the
        // final message text.
        for (const auto transport : {HubTransportType::WebSockets, HubTransportType::LongPolling}) {
            const QByteArray name = hubTransportName(transport).toLatin1();
            QTest::newRow(name + " unknown method")
                << transport << "NoSuchMethod" << QJsonArray{} << "Unknown hub method 'NoSuchMethod'"
                << "CONNECTION_LOST";
            QTest::newRow(name + " refused")
                << transport << "SendMessage" << QJsonArray{1}
                << "An unexpected error occurred invoking 'SendMessage' on the server. HubException: "
                   "VALIDATION_FAILED"
                << "VALIDATION_FAILED";
        }
    }
    void failuresKeepTheServersText() {
        QFETCH(HubTransportType, transport);
        QFETCH(QString, method);
        QFETCH(QJsonArray, arguments);
        QFETCH(QString, message);
        QFETCH(QString, code);
        const auto alpha = client(QStringLiteral("Alpha"), transport);
        QVERIFY(settled((*alpha)->start())->has_value());
        const auto reply = settled((*alpha)->invoke(method, arguments));
        QVERIFY(reply && !reply->has_value());
        QCOMPARE(reply->error().kind, ErrorKind::Websocket);
        QCOMPARE(reply->error().message, message);
        QCOMPARE(hubErrorCode(reply->error().message), code);
        // A refused or unknown invocation fails only that call; the connection stays Connected.
        QCOMPARE(alpha->state(), HubState::Connected);
    }

    void dropReconnectsWithAFreshToken_data() { transports(); }
    void dropReconnectsWithAFreshToken() {
        QFETCH(HubTransportType, transport);
        const QJsonObject joined = f->joinGuest(QStringLiteral("Alpha"));
        HubClient alpha(hubOptions(hubUrl(), ServiceFixture::tokenOf(joined), {transport}), f->clock);
        QVERIFY(settled(alpha->start())->has_value());
        const QString firstId = alpha->connectionId();
        QCOMPARE(alpha.tokensAsked, 1);

        // The service drops this guest's connection and reports one connection dropped.
        QCOMPARE(f->service.hub().drop(QUuid(ServiceFixture::idOf(joined))), 1);
        QTRY_COMPARE_WITH_TIMEOUT(alpha.state(), HubState::Reconnecting, kHubNetworkWaitMs);
        // Nothing is sent while reconnecting.
        const Watched<QJsonValue> refused(alpha->invoke(QStringLiteral("SetTyping"), QJsonArray{true}));
        // The refusal is settled at once, before any event loop runs.
        QVERIFY(refused.done());
        QCOMPARE(refused.outcome().error().message, hubtext::notConnected());
        // The first attempt waits 0 ms: it runs when the clock next moves.
        f->clock.advance(0ms);
        QTRY_COMPARE_WITH_TIMEOUT(alpha.state(), HubState::Connected, kHubNetworkWaitMs);
        QCOMPARE(alpha.reconnectedCount, 1);
        // A second token was asked for, and the new connection id differs, so the reconnect
        // negotiated a new connection instead of resuming the old one.
        QCOMPARE(alpha.tokensAsked, 2);
        QVERIFY(alpha->connectionId() != firstId);
        QCOMPARE(alpha.states, (QStringList{"connecting", "connected", "reconnecting", "connected"}));
        const auto reply = settled(alpha->invoke(QStringLiteral("SetTyping"), QJsonArray{true}));
        QVERIFY(reply && reply->has_value());
    }

    void endedSessionClosesWithoutRetry_data() { transports(); }
    void endedSessionClosesWithoutRetry() {
        QFETCH(HubTransportType, transport);
        const QJsonObject joined = f->joinGuest(QStringLiteral("Alpha"));
        HubClient alpha(hubOptions(hubUrl(), ServiceFixture::tokenOf(joined), {transport}), f->clock);
        QStringList codes;
        const Subscription onError = alpha->on(QStringLiteral("Error"), [&](const JsonNode& arguments) {
            codes << arguments.first().field(u"code").toString();
        });
        QVERIFY(settled(alpha->start())->has_value());
        // The service ends the guest's session with code KICKED, which is delivered to the client
        // as an Error event before the close.
        f->service.core().events.end(QUuid(ServiceFixture::idOf(joined)), QStringLiteral("KICKED"));
        QTRY_COMPARE_WITH_TIMEOUT(alpha.state(), HubState::Closed, kHubNetworkWaitMs);
        QCOMPARE(codes, QStringList{"KICKED"});
        QCOMPARE(alpha.closes.size(), 1);
        QVERIFY(!alpha.closes.front().has_value());
        // No reconnecting state was ever entered, and the close carries no error.
        QCOMPARE(alpha.reconnectingCount, 0);
    }

    void stopEndsTheServersConnection_data() { transports(); }
    void stopEndsTheServersConnection() {
        QFETCH(HubTransportType, transport);
        const auto alpha = client(QStringLiteral("Alpha"), transport);
        QVERIFY(settled((*alpha)->start())->has_value());
        QTRY_COMPARE_WITH_TIMEOUT(f->service.hub().openConnections(), 1, kHubNetworkWaitMs);
        (*alpha)->stop();
        // The client's own state is Closed as soon as stop returns. The server sees the connection
        // end only later, hence the wait that follows.
        QCOMPARE(alpha->state(), HubState::Closed);
        QCOMPARE(alpha->closes.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->service.hub().openConnections(), 0, kHubNetworkWaitMs);
        // Nothing more happens, however long one waits.
        f->clock.advance(60s);
        QCOMPARE(alpha->states, (QStringList{"connecting", "connected", "closed"}));
    }
};

QTEST_GUILESS_MAIN(HubConnectionDevserviceTest)
#include "tst_hub_connection_devservice.moc"
