// SPDX-License-Identifier: MIT
#include "ServiceFixture.h"

#include <QRandomGenerator>

using namespace tarnwick::devservice;
using namespace tarnwick::devservice::test;
namespace signalr = tarnwick::signalr;

namespace {

// 1000 HTTP requests sent as 10 batches of 100, and 1000 hub frames; also the base for the "more
// than half answered" check.
constexpr int kCount = 1000;

/// Malformed input of many kinds, the same on every run.
class Garbage {
public:
    explicit Garbage(quint32 seed)
        : m_random(seed) {}

    // bounded(n) returns a value in [0, n), so n must be positive; every list passed to pick is a
    // non-empty literal.
    int below(int n) { return static_cast<int>(m_random.bounded(n)); }
    // Every byte is drawn uniformly from 0 to 255, so NUL, CR and LF appear as well.
    QByteArray bytes(int length) {
        QByteArray out(length, '\0');
        for (char& c : out)
            c = static_cast<char>(m_random.bounded(256));
        return out;
    }
    QByteArray pick(const QList<QByteArray>& list) { return list[below(static_cast<int>(list.size()))]; }

    // One of 12 bodies: truncated JSON, nesting over 2000 levels deep, a 5000-character name, an
    // escaped NUL, non-object top levels, wrong types with a number too large for a double, a lone
    // surrogate, random bytes, a text field of up to 100000 characters, a request for ROOT mode
    // with an empty password, and two objects back to back.
    QByteArray json() {
        switch (below(12)) {
        case 0:
            return "{\"mode\":";
        case 1:
            return "[" + QByteArray(2000, '[');
        case 2:
            return "{\"mode\":\"GUEST\",\"username\":\"" + QByteArray(5000, 'z') + "\"}";
        case 3:
            return "{\"mode\":\"GUEST\",\"username\":\"A\\u0000B\"}";
        case 4:
            return "null";
        case 5:
            return "\"just a string\"";
        case 6:
            return "{\"mode\":[],\"username\":{},\"password\":1e309}";
        case 7:
            return "{\"minutes\":-5,\"reason\":false,\"status\":\"\\ud800\"}";
        case 8:
            return bytes(below(300));
        case 9:
            // About one draw in three gives the 100000-character text; otherwise the text is
            // short.
            return "{\"text\":\"" + QByteArray(below(3) == 0 ? 100000 : 10, 'x') + "\"}";
        case 10:
            return "{\"knockId\":\"not-a-uuid\",\"mode\":\"ROOT\",\"username\":\"root\",\"password\":\"\"}";
        default:
            return "{}{}";
        }
    }

    // Each placeholder gets its own pick, so one path can mix a well-formed id with a malformed
    // one.
    QByteArray path() {
        static const QList<QByteArray> paths{
            "/api/v1/rooms/%s/join",
            "/api/v1/rooms/%s/participants/%s/mute",
            "/api/v1/rooms/%s/participants/%s/ban",
            "/api/v1/rooms/%s/knocks/%s/status",
            "/api/v1/rooms/%s/me/status",
            "/api/v1/rooms/%s/chat/messages/%s",
            "/api/v1/rooms?page=%s&size=%s",
            "/api/v1/zones/%s",
            "/hub/rooms?id=%s",
            "/hub/rooms/negotiate?negotiateVersion=%s",
            "/media/zones/%s.png",
            "/_dev/hub/drop?participantId=%s",
        };
        // One well-formed uuid among encoded NUL, traversal, negative, empty, lone "%", nil,
        // non-ASCII and out-of-range values.
        static const QList<QByteArray> ids{
            "6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01", "%00",       "..%2F..",    "-1", "", "%",
            "00000000-0000-0000-0000-000000000000", "%E2%80%AE", "99999999999"};
        QByteArray path = pick(paths);
        // No id contains "%s", so each pass removes one placeholder and the loop ends.
        while (path.contains("%s"))
            path.replace(path.indexOf("%s"), 2, pick(ids));
        return path;
    }

    /// One malformed HTTP request.
    QByteArray request() {
        // Besides standard verbs, an unknown one and one with a control byte.
        const QByteArray method =
            pick({"GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS", "BREW", "G\x01T"});
        // Cases 0 to 6 break the HTTP framing itself; the remaining three in ten are well-framed
        // requests that carry a malformed JSON body.
        switch (below(10)) {
        case 0:
            return bytes(1 + below(2000));
        case 1:
            return method + " " + path() + "\r\n\r\n"; // no version
        case 2:
            return method + " " + path() + " HTTP/1.1\r\nHost: x\r\nBroken header\r\n\r\n";
        case 3:
            // A single header line of over 20000 bytes.
            return "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(20000, 'h') + "\r\n\r\n";
        case 4:
            // Content-Length is negative, non-numeric, huge, a list or empty, followed by three
            // body bytes.
            return method + " " + path() + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                   pick({"-1", "abc", "99999999999", "3, 4", ""}) + "\r\n\r\nabc";
        case 5:
            // Chunked bodies with a bad size, truncated data or a size too large.
            return "POST " + path() + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                   pick({"zz\r\n", "5\r\nab", "3\r\nabcXX", "FFFFFFFFFFFFFFFF\r\n"});
        case 6:
            // The head has no blank line, so the request never completes and may get no answer;
            // the quiet timeout in Flood covers these.
            return method + " " + path() + " HTTP/1.1\r\nHost: x\r\n"; // head never ends
        default: {
            const QByteArray body = json();
            // Framing is correct here (exact Content-Length, Connection: close), so only the token
            // and body are malformed.
            return method + " " + path() + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                   pick({"", "x", "\xff\xfe", QByteArray(300, 't')}) +
                   "\r\nContent-Type: application/json\r\n" +
                   "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                   body;
        }
        }
    }

    /// One malformed hub frame.
    QByteArray frame() {
        // Every case ends in the record separator, so the service receives whole records whose
        // content is wrong.
        const char rs = signalr::kRecordSeparator;
        switch (below(14)) {
        case 0:
            return json() + rs;
        case 1:
            return QByteArray("[1,2,3]") + rs;
        case 2:
            return QByteArray("{}") + rs;
        case 3:
            return QByteArray("{\"type\":\"1\"}") + rs;
        case 4:
            return QByteArray("{\"type\":99,\"x\":1}") + rs;
        case 5:
            return QByteArray("{\"type\":1,\"target\":42,\"arguments\":[]}") + rs;
        case 6:
            return QByteArray("{\"type\":1,\"invocationId\":7,\"target\":\"SendMessage\",\"arguments\":[]}") +
                   rs;
        case 7:
            return "{\"type\":1,\"invocationId\":\"g\",\"target\":\"" +
                   pick({"SendMessage", "SendPrivateMessage", "SetTyping", "SendCameraViewSignal", "Nope",
                         ""}) +
                   "\",\"arguments\":" +
                   pick({"[]", "[null]", "[1,2]", "[{\"text\":5}]", "[{\"toId\":\"x\"}]", "\"a\""}) + "}" +
                   rs;
        case 8:
            return QByteArray(
                       "{\"type\":4,\"invocationId\":\"s\",\"target\":\"SendMessage\",\"arguments\":[]}") +
                   rs;
        case 9:
            // Between one and five separators with nothing between them, that is, empty records.
            return QByteArray(1 + below(5), rs);
        case 10:
            // A completion for an invocation the client never made, carrying a malformed result.
            return "{\"type\":3,\"invocationId\":\"unknown\",\"result\":" + json() + "}" + rs;
        case 11:
            return "{\"type\":1,\"target\":\"SendMessage\",\"arguments\":[{\"text\":\"" +
                   QByteArray(4000, 'q') + "\"}]}" + rs;
        case 12:
            // Two records in one send.
            return QByteArray("{\"type\":5,\"invocationId\":\"none\"}") + rs + QByteArray("{\"type\":6}") +
                   rs;
        default:
            return bytes(1 + below(200)) + rs;
        }
    }

private:
    QRandomGenerator m_random;
};

/// Sends a batch of raw requests at once, each on its own connection, and collects the answers.
class Flood {
public:
    // Every connection is opened before any answer is awaited, so the whole batch hits the service
    // concurrently. The unique_ptr keeps each Probe at a fixed address, which the raw p captured
    // by the lambdas relies on as the vector grows.
    Flood(quint16 port, const QList<QByteArray>& inputs) {
        for (const QByteArray& input : inputs) {
            auto probe = std::make_unique<Probe>();
            Probe* p = probe.get();
            p->input = input;
            // The socket is the context object, so both lambdas are disconnected when their
            // probe's socket is destroyed.
            QObject::connect(&p->socket, &QTcpSocket::connected, &p->socket, [p] {
                p->socket.write(p->input);
                p->sent.start();
            });
            QObject::connect(&p->socket, &QTcpSocket::readyRead, &p->socket,
                             [p] { p->answer += p->socket.readAll(); });
            p->socket.connectToHost(QHostAddress::LocalHost, port);
            m_probes.push_back(std::move(probe));
        }
    }

    /// Waits until every connection has an answer, is closed, or has been quiet for a while
    /// since its request went out (requests whose head never ends get no answer).
    void settle(int waitMs, int quietMs = 300) {
        // Polls every 10 ms, processing events through qWait, until all probes are settled or
        // waitMs has passed.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs && !settled(quietMs))
            QTest::qWait(10);
    }
    /// Each input with what came back for it.
    QList<std::pair<QByteArray, QByteArray>> exchanges() const {
        QList<std::pair<QByteArray, QByteArray>> out;
        for (const auto& probe : m_probes)
            out.append({probe->input, probe->answer});
        return out;
    }
    // Drops any connection still open before the probes and their sockets are destroyed.
    ~Flood() {
        for (const auto& probe : m_probes)
            probe->socket.abort();
    }

private:
    struct Probe {
        QTcpSocket socket;
        QByteArray input;
        QByteArray answer;
        QElapsedTimer sent;
    };
    std::vector<std::unique_ptr<Probe>> m_probes;

    // A probe counts as done once it holds a full response head, its socket is closed, or quietMs
    // have passed since it sent. A probe that never connected has an invalid timer and counts only
    // once its socket becomes unconnected.
    bool settled(int quietMs) const {
        for (const auto& probe : m_probes) {
            const bool done = probe->answer.contains("\r\n\r\n") ||
                              probe->socket.state() == QAbstractSocket::UnconnectedState ||
                              (probe->sent.isValid() && probe->sent.elapsed() > quietMs);
            if (!done)
                return false;
        }
        return true;
    }
};

} // namespace

class RobustnessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

    // Checks that, after the damage, the service still serves an ordinary request with a non-empty
    // zone list.
    void stillAnswers() {
        const Answer zones = f->api("GET", QStringLiteral("/zones"));
        QCOMPARE(zones.status, 200);
        QVERIFY(!zones.value().toArray().isEmpty());
    }

private slots:
    // Each test gets a fresh service, so one test's leftovers cannot affect the next.
    void init() { f = std::make_unique<ServiceFixture>(); }
    void cleanup() { f.reset(); }

    // Ten batches of 100 requests: no answer may be a 500, REST refusals must carry the error
    // envelope, and the service must still answer normally after each batch.
    void thousandMalformedRequests() {
        Garbage garbage(20240611);
        int answered = 0;
        QHash<QByteArray, int> statuses;
        for (int batch = 0; batch < kCount / 100; ++batch) {
            QList<QByteArray> inputs;
            for (int i = 0; i < 100; ++i)
                inputs << garbage.request();
            Flood flood(f->service.port(), inputs);
            // Heads that never end get no answer; those connections are cut by the client.
            flood.settle(10000);
            for (const auto& [input, answer] : flood.exchanges()) {
                // Probes that got no reply, or bytes that are not an HTTP/1.1 status line, are
                // left out of the counts.
                if (!answer.startsWith("HTTP/1.1 "))
                    continue;
                ++answered;
                // "HTTP/1.1 " is 9 bytes, so mid(9, 3) is the status code: "HTTP/1.1 404 Not
                // Found" gives "404".
                const QByteArray status = answer.mid(9, 3);
                ++statuses[status];
                QVERIFY2(status != "500", answer.left(300).constData());
                // REST refusals carry the error envelope; the hub answers in plain text as SignalR does.
                if (status.startsWith('4') && !input.contains(" /hub/"))
                    QVERIFY2(answer.contains("\"code\":\""),
                             (input.left(200) + "\n=> " + answer.left(300)).constData());
            }
            stillAnswers();
        }
        // More than 500 of the 1000 requests must get a real HTTP answer.
        QVERIFY2(answered > kCount / 2, qPrintable(QString::number(answered)));
        QVERIFY(statuses.value("400") > 0);
        QVERIFY(statuses.value("404") > 0);
        QVERIFY(statuses.value("431") > 0);
        // Every connection the flood opened is gone, cut by the service or by its client.
        f->network.clearConnectionCache();
        QTRY_COMPARE_WITH_TIMEOUT(f->service.httpConnections(), 0, kNetworkWaitMs);
    }

    // All frames go over one authenticated hub socket. When a frame makes the service close the
    // socket, a new one is opened with the same token, and some but not all frames must do so.
    void thousandMalformedHubFrames() {
        Garbage garbage(777);
        const QString token = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Fuzzer")));
        auto socket = std::make_unique<HubSocket>(*f);
        QVERIFY(socket->start(token));
        int reopened = 0;
        for (int i = 0; i < kCount; ++i) {
            socket->sendText(garbage.frame());
            // sync fails when the last frame made the service close the connection.
            if (!socket->sync()) {
                // The frame closed the connection, as malformed records do: start a new one.
                QVERIFY(socket->waitClosed());
                socket = std::make_unique<HubSocket>(*f);
                QVERIFY2(socket->start(token), qPrintable(QStringLiteral("reopening after frame %1").arg(i)));
                ++reopened;
            }
        }
        // At least one frame closed the connection and at least one did not, so both paths were
        // exercised.
        QVERIFY(reopened > 0);
        QVERIFY(reopened < kCount);
        stillAnswers();
        HubSocket fresh(*f);
        QVERIFY(fresh.start(ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Afterwards")))));
        // A well-formed call on a fresh connection must still succeed after the flood.
        fresh.invoke(QStringLiteral("ok"), QStringLiteral("SendMessage"),
                     QJsonArray{QJsonObject{{"text", "still here"}, {"style", QJsonObject{{"size", 14}}}}});
        std::optional<QJsonObject> reply;
        // Skips every message that is not a completion (type 3) until one arrives or nothing is
        // left.
        while ((reply = fresh.nextNonPing()) && reply->value(QStringLiteral("type")).toInt() != 3) {
        }
        QVERIFY(reply.has_value());
        QCOMPARE(reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("still here"));
    }

    // Malformed frames over long polling: each of 100 rounds negotiates a connection, sends the
    // handshake with one bad frame, polls, and deletes the connection.
    void malformedLongPollingBodies() {
        Garbage garbage(99);
        const QString token = ServiceFixture::tokenOf(f->joinGuest(QStringLiteral("Poller")));
        int closed = 0;
        for (int i = 0; i < 100; ++i) {
            const QString id =
                f->request("POST", QStringLiteral("/hub/rooms/negotiate?negotiateVersion=1"), {}, token)
                    .json()
                    .toObject()
                    .value(QStringLiteral("connectionToken"))
                    .toString();
            const QString path = QStringLiteral("/hub/rooms?id=") + id;
            QCOMPARE(f->request("GET", path, {}, token).status, 200);
            const QByteArray handshake =
                QByteArray("{\"protocol\":\"json\",\"version\":1}") + signalr::kRecordSeparator;
            // The handshake and the malformed frame travel in one POST body.
            QCOMPARE(f->request("POST", path, handshake + garbage.frame(), token).status, 200);
            const Answer poll = f->request("GET", path, {}, token);
            // The poll may return data (200) or nothing (204).
            QVERIFY(poll.status == 200 || poll.status == 204);
            // A body containing a SignalR close message (type 7) means that frame made the service
            // end the connection.
            closed += poll.body.contains("\"type\":7") ? 1 : 0;
            // Deleting the connection ends it, so every round starts from a new negotiate; the
            // reply is not checked.
            f->request("DELETE", path, {}, token);
        }
        QVERIFY(closed > 0);
        stillAnswers();
    }
};

QTEST_GUILESS_MAIN(RobustnessTest)
#include "tst_robustness.moc"
