// SPDX-License-Identifier: MIT
#include "ServiceFixture.h"

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
using namespace std::chrono_literals;

namespace {

// The identifier here is an email address, while the failure rows use a username, so both kinds of
// identifier are exercised; rememberMe is set on every login in these tests.
const QJsonObject kDemoLogin{
    {"identifier", "demo@tarnwick.com"}, {"password", "demopass1"}, {"rememberMe", true}};

} // namespace

class AuthTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

    // Pulls the "tokens" object from a login or refresh answer; it yields an empty object if that
    // key is missing.
    QJsonObject tokens(const Answer& answer) {
        return answer.value().toObject().value(QStringLiteral("tokens")).toObject();
    }

private slots:
    // Each test runs against a fresh fixture, so tokens revoked in one test do not affect the
    // next.
    void init() { f = std::make_unique<ServiceFixture>(); }
    void cleanup() { f.reset(); }

    void signInThenAskWhoIAm() {
        const Answer login = f->api("POST", QStringLiteral("/auth/login"), kDemoLogin);
        QCOMPARE(login.status, 200);
        const QJsonObject user = login.value().toObject().value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("username")).toString(), QStringLiteral("demo"));
        // expiresIn is in seconds: 900 is 15 minutes, so advancing the fixture clock by exactly 15
        // minutes must make the same token answer TOKEN_EXPIRED, which means the boundary itself
        // counts as expired.
        QCOMPARE(tokens(login).value(QStringLiteral("expiresIn")).toInt(), 900);
        const QString access = tokens(login).value(QStringLiteral("accessToken")).toString();
        const Answer me = f->api("GET", QStringLiteral("/auth/me"), {}, access);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.value().toObject().value(QStringLiteral("id")), user.value(QStringLiteral("id")));
        f->clock.advance(15min);
        QCOMPARE(f->api("GET", QStringLiteral("/auth/me"), {}, access).code(),
                 QStringLiteral("TOKEN_EXPIRED"));
    }

    void signInFailures_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("code");
        // A wrong password and an unknown user both give INVALID_CREDENTIALS, so the answer does
        // not reveal whether the account exists.
        QTest::newRow("wrong password")
            << QJsonObject{{"identifier", "demo"}, {"password", "nope"}} << "INVALID_CREDENTIALS";
        QTest::newRow("unknown user")
            << QJsonObject{{"identifier", "ghost"}, {"password", "demopass1"}} << "INVALID_CREDENTIALS";
        QTest::newRow("empty identifier")
            << QJsonObject{{"identifier", ""}, {"password", "x"}} << "VALIDATION_FAILED";
    }
    void signInFailures() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, code);
        QCOMPARE(f->api("POST", QStringLiteral("/auth/login"), body).code(), code);
    }

    void refreshTurnsTheTokenOver() {
        const QString refresh = tokens(f->api("POST", QStringLiteral("/auth/login"), kDemoLogin))
                                    .value(QStringLiteral("refreshToken"))
                                    .toString();
        // Refreshing hands out a new refresh token, and the old one is refused with 401
        // afterwards, so each refresh token works only once.
        const Answer renewed =
            f->api("POST", QStringLiteral("/auth/refresh"), QJsonObject{{"refreshToken", refresh}});
        QCOMPARE(renewed.status, 200);
        QVERIFY(renewed.value().toObject().value(QStringLiteral("refreshToken")).toString() != refresh);
        QCOMPARE(
            f->api("POST", QStringLiteral("/auth/refresh"), QJsonObject{{"refreshToken", refresh}}).status,
            401);
    }

    void signOutEndsTheAccessToken() {
        const QJsonObject issued = tokens(f->api("POST", QStringLiteral("/auth/login"), kDemoLogin));
        const QString access = issued.value(QStringLiteral("accessToken")).toString();
        // Logout needs both the access token and the refresh token, and it answers 204; afterwards
        // both tokens are refused with 401.
        QCOMPARE(f->api("POST", QStringLiteral("/auth/logout"),
                        QJsonObject{{"refreshToken", issued.value(QStringLiteral("refreshToken"))}}, access)
                     .status,
                 204);
        QCOMPARE(f->api("GET", QStringLiteral("/auth/me"), {}, access).status, 401);
        QCOMPARE(f->api("POST", QStringLiteral("/auth/refresh"),
                        QJsonObject{{"refreshToken", issued.value("refreshToken")}})
                     .status,
                 401);
    }

    void registration_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        QTest::newRow("fine") << QJsonObject{{"email", "new@x.io"},
                                             {"username", "new.user_1"},
                                             {"password", "password1"}}
                              << 201 << "";
        QTest::newRow("bad email") << QJsonObject{{"email", "not-mail"},
                                                  {"username", "abc"},
                                                  {"password", "password1"}}
                                   << 400 << "email";
        QTest::newRow("spaces in name")
            << QJsonObject{{"email", "a@b.io"}, {"username", "a b c"}, {"password", "password1"}} << 400
            << "username";
        QTest::newRow("short password")
            << QJsonObject{{"email", "a@b.io"}, {"username", "abc"}, {"password", "short"}} << 400
            << "password";
        // "DEMO" collides with the existing user "demo", so username clashes are detected without
        // regard to case and answer 409 without naming a field.
        QTest::newRow("taken name") << QJsonObject{{"email", "a@b.io"},
                                                   {"username", "DEMO"},
                                                   {"password", "password1"}}
                                    << 409 << "";
    }
    void registration() {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        const Answer answer = f->api("POST", QStringLiteral("/auth/register"), body);
        QCOMPARE(answer.status, status);
        if (!field.isEmpty())
            QVERIFY(answer.json()["error"]["fields"].toObject().contains(field));
    }

    void liveChannelAnswersPings() {
        const QString access = tokens(f->api("POST", QStringLiteral("/auth/login"), kDemoLogin))
                                   .value(QStringLiteral("accessToken"))
                                   .toString();
        QWebSocket socket;
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
        // The socket URL is the HTTP base with "http" replaced by "ws", plus the access token as a
        // query parameter.
        socket.open(QUrl(f->base().replace(QStringLiteral("http"), QStringLiteral("ws")) +
                         QStringLiteral("/ws?token=") + access));
        QVERIFY(connected.wait(kNetworkWaitMs));
        // A text frame that is not JSON is sent before the ping; the first message received must
        // be the PONG, so the bad frame neither closes the channel nor produces a reply ahead of
        // the pong.
        socket.sendTextMessage(QStringLiteral("not json"));
        socket.sendTextMessage(QStringLiteral("{\"type\":\"PING\",\"payload\":null}"));
        QVERIFY(received.wait(kNetworkWaitMs));
        QCOMPARE(QJsonDocument::fromJson(received.first().first().toString().toUtf8())["type"].toString(),
                 QStringLiteral("PONG"));
    }

    void liveChannelRefusesStrangers() {
        QWebSocket socket;
        // The spy watches disconnected, because a refused token shows up as the socket closing
        // rather than as a separate error signal.
        QSignalSpy failed(&socket, &QWebSocket::disconnected);
        socket.open(QUrl(f->base().replace(QStringLiteral("http"), QStringLiteral("ws")) +
                         QStringLiteral("/ws?token=nope")));
        QVERIFY(failed.wait(kNetworkWaitMs));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(AuthTest)
#include "tst_auth.moc"
