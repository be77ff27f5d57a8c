// SPDX-License-Identifier: MIT
#include "devservice/http/RequestParser.h"
#include "devservice/http/Router.h"

#include <QTest>

using namespace tarnwick::devservice::http;

// Covers the request-head parser, body framing, the chunked decoder and route matching, each in
// isolation with default Limits.
class HttpParserTest : public QObject {
    Q_OBJECT

private slots:
    // Status 0 means the head must parse and its decoded path must match. Any other value is the
    // HTTP error status the parser must report.
    void heads_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");

        // Heads are given without the terminating blank line, as parseHead receives text that has
        // already been split from the body.
        QTest::newRow("simple get") << QByteArray("GET /api/v1/zones HTTP/1.1\r\nHost: x") << 0
                                    << "/api/v1/zones";
        // Bare LF line endings are accepted as well as CRLF.
        QTest::newRow("bare line feeds") << QByteArray("GET /a HTTP/1.1\nHost: x") << 0 << "/a";
        // The path is percent-decoded, so %20 becomes a space.
        QTest::newRow("percent-encoded path") << QByteArray("GET /a%20b HTTP/1.1\r\nHost: x") << 0 << "/a b";
        // HTTP/1.0 does not need a Host header. The same head with HTTP/1.1 is refused with 400 in
        // the next row.
        QTest::newRow("http 1.0 without host") << QByteArray("GET / HTTP/1.0") << 0 << "/";
        QTest::newRow("missing host") << QByteArray("GET / HTTP/1.1") << 400 << "";
        QTest::newRow("two words") << QByteArray("GET /\r\nHost: x") << 400 << "";
        // A well-formed but unsupported version gives 505. A non-HTTP protocol gives 400.
        QTest::newRow("http 2") << QByteArray("GET / HTTP/2.0\r\nHost: x") << 505 << "";
        QTest::newRow("not http") << QByteArray("GET / SPDY/3\r\nHost: x") << 400 << "";
        // Only origin-form targets that start with a slash are accepted. Absolute URLs are
        // refused.
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\nHost: x") << 400 << "";
        QTest::newRow("bad method") << QByteArray("G(T / HTTP/1.1\r\nHost: x") << 400 << "";
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost x") << 400 << "";
        // A continuation line that starts with a space (obsolete folding) is refused, not joined
        // to the previous header.
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n more") << 400 << "";
        QTest::newRow("space in header name") << QByteArray("GET / HTTP/1.1\r\nHo st: x") << 400 << "";
        QTest::newRow("control byte in value") << QByteArray("GET / HTTP/1.1\r\nHost: x\x01y") << 400 << "";
        QTest::newRow("empty") << QByteArray("") << 400 << "";
        // A target of about 9000 bytes exceeds the default target limit and gives 414 rather than
        // 400.
        QTest::newRow("target too long")
            << QByteArray("GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\nHost: x") << 414 << "";
    }
    void heads() {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        QFETCH(QString, path);
        // The result holds either the parsed head or an error carrying a status and a message.
        const auto parsed = parseHead(head, Limits{});
        if (status == 0) {
            // The parser's own message is shown when a row expected to parse does not.
            QVERIFY2(parsed.has_value(), parsed ? "" : parsed.error().message.constData());
            QCOMPARE(parsed->path, path);
        } else {
            QVERIFY(!parsed.has_value());
            QCOMPARE(parsed.error().status, status);
        }
    }

    // Header names are looked up in lower case whatever their case on the wire. For a repeated
    // header, the first value is returned. Query values are decoded, so %2B becomes '+' and '+'
    // becomes a space.
    void headersAreKeptInLowerCaseWithQuery() {
        const auto parsed = parseHead(
            "POST /hub/rooms?id=a%2Bb&search=two+words HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\n"
            "X-Two: 1\r\nx-two: 2",
            Limits{});
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->header("authorization"), QByteArray("Bearer t"));
        QCOMPARE(parsed->header("x-two"), QByteArray("1"));
        QCOMPARE(parsed->queryValue(QStringLiteral("id")), QStringLiteral("a+b"));
        QCOMPARE(parsed->queryValue(QStringLiteral("search")), QStringLiteral("two words"));
    }

    // Host plus 120 extra headers exceed the default header count. The parser reports 431 for too
    // many headers, not a generic 400.
    void tooManyHeadersAreRefused() {
        QByteArray head = "GET / HTTP/1.1\r\nHost: x";
        for (int i = 0; i < 120; ++i)
            head += "\r\nX-" + QByteArray::number(i) + ": v";
        const auto parsed = parseHead(head, Limits{});
        QVERIFY(!parsed.has_value());
        QCOMPARE(parsed.error().status, 431);
    }

    // Kind is stored as an int so the enum can travel through test data. Length is checked only
    // when framing succeeds.
    void framing_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("length");

        const int none = int(BodyFraming::Kind::None);
        const int sized = int(BodyFraming::Kind::Length);
        const int chunked = int(BodyFraming::Kind::Chunked);
        QTest::newRow("no body") << QByteArray() << 0 << none << 0;
        QTest::newRow("length") << QByteArray("Content-Length: 12") << 0 << sized << 12;
        // A zero Content-Length means no body at all, not a Length body of size 0.
        QTest::newRow("zero length") << QByteArray("Content-Length: 0") << 0 << none << 0;
        QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked") << 0 << chunked << 0;
        // An unknown transfer coding is 501. Content-Length together with chunked is 400.
        // Content-Length must be plain digits and given once, even when both copies agree. An
        // oversized length is 413.
        QTest::newRow("gzip coding") << QByteArray("Transfer-Encoding: gzip") << 501 << none << 0;
        QTest::newRow("both") << QByteArray("Content-Length: 3\r\nTransfer-Encoding: chunked") << 400 << none
                              << 0;
        QTest::newRow("negative") << QByteArray("Content-Length: -1") << 400 << none << 0;
        QTest::newRow("signed") << QByteArray("Content-Length: +5") << 400 << none << 0;
        QTest::newRow("not a number") << QByteArray("Content-Length: ten") << 400 << none << 0;
        QTest::newRow("twice") << QByteArray("Content-Length: 3\r\nContent-Length: 3") << 400 << none << 0;
        QTest::newRow("too large") << QByteArray("Content-Length: 99999999") << 413 << none << 0;
    }
    // The head must always parse. The failures here come only from bodyFraming reading its
    // headers.
    void framing() {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(int, length);
        QByteArray head = "POST / HTTP/1.1\r\nHost: x";
        if (!headers.isEmpty())
            head += "\r\n" + headers;
        const auto parsed = parseHead(head, Limits{});
        QVERIFY(parsed.has_value());
        const auto framing = bodyFraming(*parsed, Limits{});
        if (status != 0) {
            QVERIFY(!framing.has_value());
            QCOMPARE(framing.error().status, status);
            return;
        }
        QVERIFY(framing.has_value());
        QCOMPARE(int(framing->kind), kind);
        QCOMPARE(int(framing->length), length);
    }

    // Feeds the wire one byte at a time to check the decoder copes with any split point. It must
    // skip the chunk extension and the trailer, build the body from both chunks, and remove every
    // byte it consumed from input.
    void chunkedBodyArrivingInPieces() {
        ChunkedDecoder decoder(1024);
        const QByteArray wire = "4;ext=1\r\nWiki\r\n5\r\npedia\r\n0\r\nTrailer: x\r\n\r\n";
        QByteArray input;
        QByteArray body;
        ChunkedDecoder::State state = ChunkedDecoder::State::NeedMore;
        // Stops at the first state other than NeedMore, so any bytes left over would stay in
        // input.
        for (const char c : wire) {
            input.append(c);
            state = decoder.feed(input, body);
            if (state != ChunkedDecoder::State::NeedMore)
                break;
        }
        QCOMPARE(int(state), int(ChunkedDecoder::State::Done));
        QCOMPARE(body, QByteArray("Wikipedia"));
        // An empty input shows the trailer and the final blank line were consumed too.
        QVERIFY(input.isEmpty());
    }

    // Decoder limit is 16 bytes. The hex size 400 is 1024 bytes, refused as 413 as soon as the
    // size line is read. A 2-byte chunk followed by XY instead of CRLF is 400.
    void badChunks_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("status");
        QTest::newRow("size not hex") << QByteArray("zz\r\n") << 400;
        QTest::newRow("missing chunk end") << QByteArray("2\r\nabXY") << 400;
        QTest::newRow("over the limit") << QByteArray("400\r\n") << 413;
    }
    void badChunks() {
        QFETCH(QByteArray, wire);
        QFETCH(int, status);
        ChunkedDecoder decoder(16);
        QByteArray body;
        QCOMPARE(int(decoder.feed(wire, body)), int(ChunkedDecoder::State::Failed));
        QCOMPARE(decoder.error().status, status);
    }

    // Checks that a literal segment wins over a parameter, that a trailing slash still matches,
    // that a path served only for another method gives MethodNotAllowed with that method listed,
    // and that an empty segment matches no parameter.
    void routerMatchesLiteralsBeforeParameters() {
        Router router;
        QString seen;
        router.add("GET", QStringLiteral("/rooms/{roomId}"),
                   [&](auto&, auto&, auto) { seen = QStringLiteral("room"); });
        router.add("GET", QStringLiteral("/rooms/{roomId}/knocks/{knockId}/status"),
                   [&](auto&, auto&, auto) { seen = QStringLiteral("status"); });
        router.add("DELETE", QStringLiteral("/rooms/{roomId}/knocks/{knockId}"), [&](auto&, auto&, auto) {});
        router.add("GET", QStringLiteral("/rooms/featured"),
                   [&](auto&, auto&, auto) { seen = QStringLiteral("fixed"); });

        auto match = router.match("GET", QStringLiteral("/rooms/abc/knocks/k1/status/"));
        QCOMPARE(int(match.outcome), int(Router::Outcome::Found));
        QCOMPARE(match.params.value(QStringLiteral("knockId")), QStringLiteral("k1"));
        match = router.match("GET", QStringLiteral("/rooms/featured"));
        (*match.handler)({}, match.params, {});
        QCOMPARE(seen, QStringLiteral("fixed"));
        match = router.match("GET", QStringLiteral("/rooms/abc/knocks/k1"));
        QCOMPARE(int(match.outcome), int(Router::Outcome::MethodNotAllowed));
        QCOMPARE(match.allowed, QByteArrayList{"DELETE"});
        QCOMPARE(int(router.match("GET", QStringLiteral("/rooms//knocks/k/status")).outcome),
                 int(Router::Outcome::NotFound));
    }
};

QTEST_GUILESS_MAIN(HttpParserTest)
#include "tst_http_parser.moc"
