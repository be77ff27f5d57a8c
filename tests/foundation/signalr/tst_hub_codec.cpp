// SPDX-License-Identifier: MIT
#include "foundation/signalr/Handshake.h"
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace tarnwick::signalr;

namespace tarnwick::signalr {

// Failures show the message as it would go on the wire.
char* toString(const HubMessage& message) {
    // QTest calls this overload when a QCOMPARE on HubMessage values fails and frees the returned
    // char buffer after printing it. The message goes through toJson and compact JSON, so the
    // failure output is a single line.
    return QTest::toString(QString::fromUtf8(QJsonDocument(toJson(message)).toJson(QJsonDocument::Compact)));
}

} // namespace tarnwick::signalr

// Registering HubMessage as a metatype lets it be a QTest data column (addColumn<HubMessage>) and
// travel through QVariant between the _data function and its test.
Q_DECLARE_METATYPE(tarnwick::signalr::HubMessage)

namespace {

// A plain char copy of the separator, so tests can append it to a QByteArray or compare it with
// written.back() without knowing its value.
const char RS = kRecordSeparator;

// Builds wire text by ending every part with the separator, the last part included: records({a,
// b}) gives a, RS, b, RS, and records({}) gives an empty array. This matches what encodeMessage
// and the handshake encoders emit.
QByteArray records(std::initializer_list<QByteArray> parts) {
    QByteArray out;
    for (const QByteArray& part : parts)
        out += part + RS;
    return out;
}

} // namespace

class HubCodecTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the frames appended in order, the records expected from them, and the bytes
    // still unfinished after the last frame.
    void framesSplitIntoRecords_data() {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<QByteArray>("tail");
        const QByteArray ping = R"({"type":6})";
        // The text value holds multi-byte UTF-8 characters. The later +9 offset skips the 8 bytes
        // of "text":" plus one byte, so that cut lands after the first byte of a character and the
        // reader must join raw bytes, not decoded text.
        const QByteArray call = R"({"type":1,"target":"RoomMessage","arguments":[{"text":"مرحبا"}]})";
        QTest::newRow("one record") << QList<QByteArray>{records({ping})} << QList<QByteArray>{ping}
                                    << QByteArray();
        QTest::newRow("several in one frame") << QList<QByteArray>{records({ping, call, ping})}
                                              << QList<QByteArray>{ping, call, ping} << QByteArray();
        // Cut at byte 7 and byte 27, with only the last piece carrying the separator. No record
        // may come out until the third frame arrives.
        QTest::newRow("split across frames")
            << QList<QByteArray>{call.left(7), call.mid(7, 20), call.mid(27) + RS} << QList<QByteArray>{call}
            << QByteArray();
        // Long-polling bodies are bytes, so a cut may fall inside a character.
        QTest::newRow("split inside a character")
            << QList<QByteArray>{call.left(call.indexOf("\"text\"") + 9),
                                 call.mid(call.indexOf("\"text\"") + 9) + RS}
            << QList<QByteArray>{call} << QByteArray();
        // The 12 bytes after the separator stay pending, so pendingSize must be 12 and finishing
        // them must yield exactly those bytes.
        QTest::newRow("whole record then the start of the next")
            << QList<QByteArray>{records({ping}) + call.left(12)} << QList<QByteArray>{ping} << call.left(12);
        // The first frame has no separator, so it yields nothing. A frame that holds only the
        // separator then completes the whole record.
        QTest::newRow("separator alone finishes the tail")
            << QList<QByteArray>{call, QByteArray(1, RS)} << QList<QByteArray>{call} << QByteArray();
        // The reader treats a handshake answer like any other record, so "{}" and the hub message
        // that follows it in the same frame split the same way.
        QTest::newRow("handshake answer and first record in one frame")
            << QList<QByteArray>{records({"{}", call})} << QList<QByteArray>{"{}", call} << QByteArray();
        // An empty append yields no record and leaves nothing pending.
        QTest::newRow("empty frame") << QList<QByteArray>{QByteArray()} << QList<QByteArray>{}
                                     << QByteArray();
    }
    // Drives the reader the way the transport would: append each frame, then drain with next()
    // until it returns an empty optional.
    void framesSplitIntoRecords() {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(QByteArray, tail);
        RecordReader reader;
        QList<QByteArray> seen;
        for (const QByteArray& frame : frames) {
            reader.append(frame);
            while (const auto record = reader.next())
                seen << *record;
        }
        QCOMPARE(seen, expected);
        // pendingSize counts only bytes after the last separator. Completed records are no longer
        // held once next() has returned them.
        QCOMPARE(reader.pendingSize(), tail.size());
        // The tail is kept: finishing it yields exactly the record it started.
        reader.append(QByteArray(1, RS));
        // Only rows that leave a tail are checked, and the tail must come back unchanged once it
        // is terminated.
        if (!tail.isEmpty())
            QCOMPARE(reader.next(), std::optional<QByteArray>(tail));
    }

    // The reader is built with a 16-byte limit. The ping record plus 16 'x' bytes leaves exactly
    // 16 pending after the ping is taken, which does not overflow. One more byte makes 17, which
    // overflows and makes next() return nothing. clear() resets both the flag and the buffer.
    void unfinishedRecordBeyondTheLimitOverflows() {
        RecordReader reader(16);
        reader.append(records({R"({"type":6})"}) + QByteArray(16, 'x'));
        QVERIFY(reader.next().has_value());
        QVERIFY(!reader.overflowed()); // whole records never count, only the tail
        reader.append("x");
        QVERIFY(!reader.next().has_value());
        QVERIFY(reader.overflowed());
        reader.clear();
        QVERIFY(!reader.overflowed());
        QCOMPARE(reader.pendingSize(), 0);
    }

    // The error column holds the expected prefix of the decoder's message. An empty error means
    // the record must decode to the expected message.
    void recordsDecode_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<HubMessage>("expected");
        QTest::addColumn<QString>("error");
        const QJsonArray payload{QJsonObject{{"roomId", "r1"}}};
        // Good rows carry an empty error, which sends recordsDecode down the
        // compare-and-round-trip path.
        const auto row = [](const char* name, const QByteArray& record, const HubMessage& message) {
            QTest::newRow(name) << record << message << QString();
        };
        // Failing rows still need some HubMessage for the column. Ping is used, and it is never
        // compared because the error branch returns first.
        const auto bad = [](const char* name, const QByteArray& record, const QString& error) {
            QTest::newRow(name) << record << HubMessage(Ping{}) << error;
        };
        // With no invocationId field the id is std::nullopt, not an empty string.
        row("event without id", R"({"type":1,"target":"RoomLeft","arguments":[{"roomId":"r1"}]})",
            Invocation{std::nullopt, "RoomLeft", payload, {}});
        row("invocation with id and streams",
            R"({"type":1,"invocationId":"7","target":"Upload","arguments":[],"streamIds":["s1"]})",
            Invocation{"7", "Upload", {}, {"s1"}});
        // Unknown fields and headers are dropped while decoding, so the result equals the same
        // invocation written without them.
        row("unknown fields and headers ignored",
            R"({"type":1,"target":"RoomLeft","arguments":[{"roomId":"r1"}],"headers":{"a":"b"},"later":1})",
            Invocation{std::nullopt, "RoomLeft", payload, {}});
        // A present "item":null decodes to a Null item. The row "stream item without item" below
        // shows that a missing item is an error instead.
        row("stream item", R"({"type":2,"invocationId":"3","item":null})", StreamItem{"3", QJsonValue::Null});
        // These three rows separate a result object, a present null result (QJsonValue::Null) and
        // an absent result (std::nullopt). Encoding keeps the same distinction.
        row("completion with result", R"({"type":3,"invocationId":"1","result":{"id":5}})",
            Completion{"1", QJsonObject{{"id", 5}}, std::nullopt});
        row("completion with null result", R"({"type":3,"invocationId":"1","result":null})",
            Completion{"1", QJsonValue::Null, std::nullopt});
        row("completion without result", R"({"type":3,"invocationId":"1"})",
            Completion{"1", std::nullopt, std::nullopt});
        // The server's error text is kept whole. Nothing is parsed out of the exception name at
        // its end.
        row("completion with error",
            R"({"type":3,"invocationId":"1","error":"An unexpected error occurred invoking 'SendMessage' on the server. HubException: MUTED"})",
            Completion{
                "1", std::nullopt,
                "An unexpected error occurred invoking 'SendMessage' on the server. HubException: MUTED"});
        row("stream invocation", R"({"type":4,"invocationId":"2","target":"Feed","arguments":[1]})",
            StreamInvocation{"2", "Feed", QJsonArray{1}, {}});
        row("cancel", R"({"type":5,"invocationId":"2"})", CancelInvocation{"2"});
        row("ping", R"({"type":6})", Ping{});
        row("close", R"({"type":7})", Close{});
        row("close with error and reconnect", R"({"type":7,"error":"restarting","allowReconnect":true})",
            Close{"restarting", true});
        // A null error decodes the same as a missing one, giving Close{} with no error and no
        // reconnect flag.
        row("close with null error", R"({"type":7,"error":null})", Close{});
        // Unrecognised type numbers do not fail decoding. They yield UnknownMessage holding the
        // number, with the other fields dropped.
        row("unknown type ignored", R"({"type":99,"whatever":[1,2]})", UnknownMessage{99});
        row("stateful-reconnect ack ignored", R"({"type":8,"sequenceId":4})", UnknownMessage{8});

        // The parser's own detail follows this prefix, so only the prefix is matched. An empty
        // record fails in the same JSON step.
        bad("invalid json", "{not json", "Error reading JSON: ");
        bad("empty record", "", "Error reading JSON: ");
        bad("not an object", "[1,2]", "Message is not a JSON object.");
        bad("no type", R"({"target":"x"})", "Missing required property 'type'.");
        // "type" must be an integral JSON number. Both the string "1" and 1.5 are reported as
        // missing rather than as a wrong type.
        bad("type as text", R"({"type":"1"})", "Missing required property 'type'.");
        bad("fractional type", R"({"type":1.5})", "Missing required property 'type'.");
        // A result that is present counts against error even when it is null, so both rows are
        // rejected.
        bad("completion with result and error", R"({"type":3,"invocationId":"1","result":1,"error":"x"})",
            "The 'error' and 'result' properties are mutually exclusive.");
        bad("completion with null result and error",
            R"({"type":3,"invocationId":"1","result":null,"error":"x"})",
            "The 'error' and 'result' properties are mutually exclusive.");
        bad("completion without id", R"({"type":3,"result":1})", "Missing required property 'invocationId'.");
        bad("invocation without target", R"({"type":1,"arguments":[]})",
            "Missing required property 'target'.");
        bad("invocation without arguments", R"({"type":1,"target":"x"})",
            "Missing required property 'arguments'.");
        bad("arguments not a list", R"({"type":1,"target":"x","arguments":"a"})",
            "Expected 'arguments' to be an array.");
        // invocationId must be a JSON string; the number 7 is rejected even though it would
        // convert to text.
        bad("numeric invocation id", R"({"type":1,"invocationId":7,"target":"x","arguments":[]})",
            "Expected 'invocationId' to be a non-empty string.");
        bad("stream ids not text", R"({"type":1,"target":"x","arguments":[],"streamIds":[1]})",
            "Expected 'streamIds' to be an array of strings.");
        bad("stream item without item", R"({"type":2,"invocationId":"3"})",
            "Missing required property 'item'.");
        // The close error may be a string or null, as the "close with null error" row shows; any
        // other JSON type fails.
        bad("close with numeric error", R"({"type":7,"error":5})", "Expected 'error' to be a string.");
    }
    void recordsDecode() {
        QFETCH(QByteArray, record);
        QFETCH(HubMessage, expected);
        QFETCH(QString, error);
        const Decoded<HubMessage> decoded = decodeMessage(record);
        if (!error.isEmpty()) {
            QVERIFY(!decoded.has_value());
            // QVERIFY2 prints the actual decoder message when the prefix does not match.
            QVERIFY2(decoded.error().message.startsWith(error), qPrintable(decoded.error().message));
            return;
        }
        // error() is only read when decoding failed; otherwise an empty description is passed.
        QVERIFY2(decoded.has_value(), decoded ? "" : qPrintable(decoded.error().message));
        QCOMPARE(*decoded, expected);
        // What is written reads back as the same message.
        const QByteArray written = encodeMessage(*decoded);
        QCOMPARE(written.back(), RS);
        QCOMPARE(decodeMessage(written.chopped(1)), Decoded<HubMessage>(expected));
    }

    // Wire bytes list keys in alphabetical order because compact QJsonDocument output writes
    // object keys sorted. Absent optional fields must leave no key at all.
    void messagesEncode_data() {
        QTest::addColumn<HubMessage>("message");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("invocation with id")
            << HubMessage(Invocation{"1", "SetTyping", QJsonArray{true}, {}})
            << records({R"({"arguments":[true],"invocationId":"1","target":"SetTyping","type":1})"});
        QTest::newRow("invocation without id")
            << HubMessage(Invocation{std::nullopt, "SetTyping", QJsonArray{false}, {}})
            << records({R"({"arguments":[false],"target":"SetTyping","type":1})"});
        // A nullopt result writes no "result" key, while a Null result writes "result":null. This
        // keeps the two cases the decoder distinguishes apart.
        QTest::newRow("completion without result") << HubMessage(Completion{"4", std::nullopt, std::nullopt})
                                                   << records({R"({"invocationId":"4","type":3})"});
        QTest::newRow("completion with null result")
            << HubMessage(Completion{"4", QJsonValue::Null, std::nullopt})
            << records({R"({"invocationId":"4","result":null,"type":3})"});
        QTest::newRow("ping") << HubMessage(Ping{}) << records({R"({"type":6})"});
        // The nullopt error is omitted entirely rather than written as null.
        QTest::newRow("close allowing reconnect")
            << HubMessage(Close{std::nullopt, true}) << records({R"({"allowReconnect":true,"type":7})"});
    }
    // Compares raw bytes, so key order, the absence of spaces and the trailing separator must all
    // match exactly.
    void messagesEncode() {
        QFETCH(HubMessage, message);
        QFETCH(QByteArray, wire);
        QCOMPARE(encodeMessage(message), wire);
    }

    // The request names the json protocol version 1 and must decode back to a default
    // HandshakeRequest. The response is "{}" on acceptance, or an object with only "error" on
    // refusal.
    void clientHandshake() {
        QCOMPARE(encodeHandshakeRequest(), records({R"({"protocol":"json","version":1})"}));
        QCOMPARE(decodeHandshakeRequest(encodeHandshakeRequest().chopped(1)),
                 Decoded<HandshakeRequest>(HandshakeRequest{}));
        QCOMPARE(encodeHandshakeResponse(), records({"{}"}));
        QCOMPARE(encodeHandshakeResponse({QStringLiteral("no")}), records({R"({"error":"no"})"}));
    }

    // serverError is a refusal carried inside a well-formed response. protocolError means the
    // record could not be taken as a handshake response at all.
    void handshakeResponses_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("serverError");
        QTest::addColumn<QString>("protocolError");
        QTest::newRow("accepted") << QByteArray("{}") << QString() << QString();
        QTest::newRow("accepted with unknown fields")
            << QByteArray(R"({"minorVersion":0})") << QString() << QString();
        QTest::newRow("refused") << QByteArray(R"({"error":"The protocol 'json' is not supported."})")
                                 << "The protocol 'json' is not supported." << QString();
        // A record carrying "type" is a hub message, so it fails as a handshake answer instead of
        // being read as an acceptance.
        QTest::newRow("hub message instead")
            << QByteArray(R"({"type":6})") << QString() << "Expected a handshake response from the server.";
        QTest::newRow("not json") << QByteArray("{") << QString() << "Handshake response could not be read: ";
        QTest::newRow("not an object")
            << QByteArray("[]") << QString() << "Handshake response could not be read: not an object";
    }
    // A decoded response with no error field yields an empty string through value_or, matching the
    // empty serverError of the accepted rows.
    void handshakeResponses() {
        QFETCH(QByteArray, record);
        QFETCH(QString, serverError);
        QFETCH(QString, protocolError);
        const Decoded<HandshakeResponse> response = decodeHandshakeResponse(record);
        if (!protocolError.isEmpty()) {
            QVERIFY(!response.has_value());
            QVERIFY2(response.error().message.startsWith(protocolError),
                     qPrintable(response.error().message));
            return;
        }
        QVERIFY(response.has_value());
        QCOMPARE(response->error.value_or(QString()), serverError);
    }

    // handshakeErrorText puts a fixed prefix before the server's text without changing that text.
    void refusedHandshakeText() {
        QCOMPARE(handshakeErrorText(QStringLiteral("The protocol 'x' is not supported.")),
                 QStringLiteral("Server returned handshake error: The protocol 'x' is not supported."));
    }

    // Only json version 1 is accepted, and extra fields are ignored. A different protocol or
    // version gets its own message naming the value received.
    void handshakeRequests_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("error");
        QTest::newRow("json 1") << QByteArray(R"({"protocol":"json","version":1,"extra":true})") << QString();
        QTest::newRow("other protocol") << QByteArray(R"({"protocol":"messagepack","version":1})")
                                        << "The protocol 'messagepack' is not supported.";
        QTest::newRow("other version") << QByteArray(R"({"protocol":"json","version":2})")
                                       << "The server does not support version 2 of the 'json' protocol.";
        QTest::newRow("no version") << QByteArray(R"({"protocol":"json"})")
                                    << "Handshake request must name a protocol and a version.";
        QTest::newRow("not json") << QByteArray("hello") << "Handshake request could not be read: ";
    }
    void handshakeRequests() {
        QFETCH(QByteArray, record);
        QFETCH(QString, error);
        const Decoded<HandshakeRequest> request = decodeHandshakeRequest(record);
        // Decoding must succeed exactly when the row expects no error; the message prefix is then
        // checked only on failure.
        QCOMPARE(request.has_value(), error.isEmpty());
        if (!request)
            QVERIFY2(request.error().message.startsWith(error), qPrintable(request.error().message));
    }
};

// The codec tests need no application object or event loop, so the appless main is enough.
QTEST_APPLESS_MAIN(HubCodecTest)
#include "tst_hub_codec.moc"
