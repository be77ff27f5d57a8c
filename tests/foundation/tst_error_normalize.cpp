// SPDX-License-Identifier: MIT
#include "foundation/errors/ErrorCodes.h"
#include "foundation/errors/ErrorMessages.h"
#include "foundation/errors/HttpFailure.h"
#include "foundation/errors/Normalize.h"
#include "foundation/i18n/Translator.h"

#include <QNetworkReply>
#include <QTest>
#include <cstring>

using namespace tarnwick;

// These declarations let Failure and ErrorKind serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(tarnwick::Failure)
Q_DECLARE_METATYPE(tarnwick::ErrorKind)

namespace {

// A finished reply with a chosen error, status, headers and body, as the network layer leaves it.
class FakeReply : public QNetworkReply {
public:
    FakeReply(NetworkError error, int status, QByteArray body, const HeaderList& headers)
        : m_body(std::move(body)) {
        open(QIODevice::ReadOnly); // first: opening clears the error text
        if (error != NoError)
            setError(error, QStringLiteral("boom"));
        // A status of 0 leaves the status attribute unset, so the reply looks like a transport
        // failure that never got an HTTP answer.
        if (status > 0)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        for (const auto& [name, value] : headers)
            setRawHeader(name, value);
        setFinished(true);
    }
    // There is no connection behind the fake, so aborting has nothing to stop.
    void abort() override {}
    // Unread body bytes plus whatever QIODevice has already buffered; for example, a 38-byte body
    // after 10 bytes read reports 28 plus the buffer.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    // Copies at most maxSize bytes from the current offset and returns 0 once the body is used up,
    // which ends reading.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, m_body.size() - m_read);
        std::memcpy(data, m_body.constData() + m_read, static_cast<std::size_t>(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    // The offset of the next unread byte of m_body; readData keeps it between 0 and the body size.
    qint64 m_read = 0;
};

// An empty value yields no header at all, so data rows can use an empty QByteArray to mean that no
// request id was sent.
HeaderList requestIdHeader(const QByteArray& name, const QByteArray& value) {
    if (value.isEmpty())
        return {};
    return {{name, value}};
}

} // namespace

class ErrorNormalizeTest : public QObject {
    Q_OBJECT

    Translator m_translator{Translations::builtIn()};

private slots:
    // QTest calls init before every test function, so a test that switches to Arabic does not
    // leave the next one in Arabic.
    void init() { m_translator.setLanguage(Language::En); }

    // The rows probe the edges of each range: 418 and 499 fall inside 4xx but have no entry of
    // their own and give Unknown, 500 through 599 all give Server, and 302 and 0 give Unknown.
    void kindForStatusFollowsTheTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("400") << 400 << ErrorKind::Validation;
        QTest::newRow("401") << 401 << ErrorKind::Auth;
        QTest::newRow("403") << 403 << ErrorKind::Forbidden;
        QTest::newRow("404") << 404 << ErrorKind::NotFound;
        QTest::newRow("409") << 409 << ErrorKind::Conflict;
        QTest::newRow("418") << 418 << ErrorKind::Unknown;
        QTest::newRow("422") << 422 << ErrorKind::Validation;
        QTest::newRow("429") << 429 << ErrorKind::RateLimited;
        QTest::newRow("499") << 499 << ErrorKind::Unknown;
        QTest::newRow("500") << 500 << ErrorKind::Server;
        QTest::newRow("503") << 503 << ErrorKind::Server;
        QTest::newRow("599") << 599 << ErrorKind::Server;
        QTest::newRow("302") << 302 << ErrorKind::Unknown;
        QTest::newRow("0") << 0 << ErrorKind::Unknown;
    }
    void kindForStatusFollowsTheTable() {
        QFETCH(int, status);
        QFETCH(ErrorKind, kind);
        QCOMPARE(kindName(kindForStatus(status)), kindName(kind));
    }

    void kindMessagesComeFromTheTables_data() {
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("network")
            << ErrorKind::Network
            << "Couldn't reach the server. Check your internet connection and try again.";
        QTest::newRow("timeout") << ErrorKind::Timeout << "The request took too long. Please try again.";
        QTest::newRow("canceled") << ErrorKind::Canceled << "The request was canceled.";
        QTest::newRow("auth") << ErrorKind::Auth << "Your session has expired. Please sign in again.";
        QTest::newRow("forbidden") << ErrorKind::Forbidden << "You don't have permission to do that.";
        QTest::newRow("notFound") << ErrorKind::NotFound << "We couldn't find what you were looking for.";
        QTest::newRow("conflict") << ErrorKind::Conflict
                                  << "That conflicts with the current data. Refresh and try again.";
        QTest::newRow("validation") << ErrorKind::Validation << "Some of the information entered is invalid.";
        QTest::newRow("rateLimited") << ErrorKind::RateLimited
                                     << "Too many attempts. Please wait a moment and try again.";
        QTest::newRow("server") << ErrorKind::Server
                                << "Something went wrong on the server. Please try again shortly.";
        QTest::newRow("websocket") << ErrorKind::Websocket
                                   << "The live connection was interrupted. Reconnecting…";
        QTest::newRow("native") << ErrorKind::Native << "This feature is unavailable right now.";
        QTest::newRow("unknown") << ErrorKind::Unknown << "Something unexpected happened. Please try again.";
    }
    // The English text is checked first. The test then switches to Arabic and requires a different
    // text that does not start with the errors. prefix, so every kind needs its own Arabic entry
    // for its row to pass.
    void kindMessagesComeFromTheTables() {
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QCOMPARE(kindMessage(kind, m_translator), message);
        m_translator.setLanguage(Language::Ar);
        const QString arabic = kindMessage(kind, m_translator);
        QVERIFY(arabic != message);
        QVERIFY(!arabic.startsWith(QStringLiteral("errors.")));
    }

    // Each row tests codeMessage for one code and, through the empty message column, whether it
    // answers at all.
    void codeMessageAnswersOnlyKnownCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::newRow("known") << "ROOM_NOT_FOUND"
                               << "The room doesn't exist.";
        QTest::newRow("general") << "VALIDATION_FAILED"
                                 << "Some of the information entered is invalid.";
        QTest::newRow("unknown") << "NO_SUCH_CODE"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // A known code followed by a dot and more text must not resolve to the known code's text
        // or to anything below it.
        QTest::newRow("walks past a leaf") << "ROOM_NOT_FOUND.more"
                                           << "";
        // NATIVE_UNAVAILABLE is a client code produced by codes::nativeUnavailable, yet it has no
        // text of its own, so codeMessage answers nothing.
        QTest::newRow("client code without a text") << "NATIVE_UNAVAILABLE"
                                                    << "";
    }
    void codeMessageAnswersOnlyKnownCodes() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        const std::optional<QString> actual = codeMessage(code, m_translator);
        // Presence is checked separately from the text, so an empty optional and an empty string
        // are told apart.
        QCOMPARE(actual.has_value(), !message.isEmpty());
        if (actual)
            QCOMPARE(*actual, message);
    }

    // Only RATE_LIMITED and VALIDATION_FAILED have chat-specific texts; any other code, such as
    // MUTED, gives an empty optional.
    void chatVariantsExistOnlyForTwoCodes() {
        QCOMPARE(chatCodeMessage(QStringLiteral("RATE_LIMITED"), m_translator),
                 QStringLiteral("You're sending too fast. Wait a moment and try again."));
        QCOMPARE(chatCodeMessage(QStringLiteral("VALIDATION_FAILED"), m_translator),
                 QStringLiteral("This message can't be sent."));
        QVERIFY(!chatCodeMessage(QStringLiteral("MUTED"), m_translator));
    }

    void clientCodes() {
        // The operation name is uppercased and prefixed with IPC_, so load_credential becomes
        // IPC_LOAD_CREDENTIAL.
        QCOMPARE(codes::ipcFailure(u"load_credential"), QStringLiteral("IPC_LOAD_CREDENTIAL"));
        QCOMPARE(codes::connectionLost(), QStringLiteral("CONNECTION_LOST"));
        QCOMPARE(codes::nativeUnavailable(), QStringLiteral("NATIVE_UNAVAILABLE"));
    }

    // Known codes each have their own text; an unknown code and a missing code both fall back to
    // the connection-lost text.
    void sessionEndMessageFallsBackToConnectionLost_data() {
        QTest::addColumn<bool>("hasCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString lost = QStringLiteral("Lost the connection to the room. Join again.");
        QTest::newRow("kicked") << true << "KICKED"
                                << "You were kicked from the room.";
        QTest::newRow("expired") << true << "TOKEN_EXPIRED"
                                 << "Your room session has expired. Please join again.";
        QTest::newRow("elsewhere") << true << "SIGNED_IN_ELSEWHERE"
                                   << "You signed in from another device, so this session ended.";
        QTest::newRow("unknown code") << true << "WHO_KNOWS" << lost;
        QTest::newRow("no code") << false << "" << lost;
    }
    void sessionEndMessageFallsBackToConnectionLost() {
        QFETCH(bool, hasCode);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // A QString column cannot express absence, so hasCode decides whether the code is passed
        // at all or replaced by nullopt.
        QCOMPARE(sessionEndMessage(hasCode ? std::optional(code) : std::nullopt, m_translator), message);
    }

    // The rows set out the precedence rules. A known code's text overrides the kind's text, while
    // an unknown code is kept but falls back to the kind's text. A requestId in the body overrides
    // the header, and the header is used when the body has none. Only 429 and 5xx are retryable in
    // these rows.
    void httpAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("header"); // x-request-id, empty for none
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("traceId");
        QTest::addColumn<bool>("retryable");

        QTest::newRow("429 without body")
            << 429 << QByteArray() << QByteArray() << ErrorKind::RateLimited << ""
            << "Too many attempts. Please wait a moment and try again."
            << "" << true;
        // The code's text says Wait a minute where the kind's text says wait a moment, which shows
        // that the code's text was the one chosen.
        QTest::newRow("429 RATE_LIMITED") << 429 << QByteArray(R"({"error":{"code":"RATE_LIMITED"}})")
                                          << QByteArray() << ErrorKind::RateLimited << "RATE_LIMITED"
                                          << "Too many attempts. Wait a minute and try again."
                                          << "" << true;
        QTest::newRow("418") << 418 << QByteArray() << QByteArray() << ErrorKind::Unknown << ""
                             << "Something unexpected happened. Please try again."
                             << "" << false;
        QTest::newRow("503") << 503 << QByteArray() << QByteArray() << ErrorKind::Server << ""
                             << "Something went wrong on the server. Please try again shortly."
                             << "" << true;
        QTest::newRow("400 unknown code") << 400 << QByteArray(R"({"error":{"code":"BRAND_NEW_CODE"}})")
                                          << QByteArray() << ErrorKind::Validation << "BRAND_NEW_CODE"
                                          << "Some of the information entered is invalid."
                                          << "" << false;
        QTest::newRow("404 ROOM_NOT_FOUND with requestId")
            << 404 << QByteArray(R"({"error":{"code":"ROOM_NOT_FOUND"},"requestId":"req-77"})")
            << QByteArray("hdr-1") << ErrorKind::NotFound << "ROOM_NOT_FOUND"
            << "The room doesn't exist."
            << "req-77" << false;
        // The body is not JSON, so no code can be read and the trace id comes from the header.
        QTest::newRow("header reference when the body has none")
            << 500 << QByteArray("<html>bad gateway</html>") << QByteArray("hdr-5") << ErrorKind::Server << ""
            << "Something went wrong on the server. Please try again shortly."
            << "hdr-5" << true;
        QTest::newRow("403 code message wins over kind")
            << 403 << QByteArray(R"({"error":{"code":"GUEST_NOT_ALLOWED"},"requestId":"r1"})") << QByteArray()
            << ErrorKind::Forbidden << "GUEST_NOT_ALLOWED"
            << "Guests can't do this."
            << "r1" << false;
        QTest::newRow("401") << 401 << QByteArray("{}") << QByteArray() << ErrorKind::Auth << ""
                             << "Your session has expired. Please sign in again."
                             << "" << false;
        // When error is a string rather than an object, no code is extracted, even though the
        // string looks like one.
        QTest::newRow("error that is not an object")
            << 409 << QByteArray(R"({"error":"ROOM_FULL"})") << QByteArray() << ErrorKind::Conflict << ""
            << "That conflicts with the current data. Refresh and try again."
            << "" << false;
        // A body with a requestId but no error key still supplies the trace id, and it takes
        // precedence over the hdr-2 header.
        QTest::newRow("requestId without error key") << 422 << QByteArray(R"({"requestId":"only-id"})")
                                                     << QByteArray("hdr-2") << ErrorKind::Validation << ""
                                                     << "Some of the information entered is invalid."
                                                     << "only-id" << false;
    }
    void httpAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, header);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, traceId);
        QFETCH(bool, retryable);

        const AppError error = normalize(
            HttpAnswer{.status = status, .body = body, .headers = requestIdHeader("X-Request-Id", header)},
            m_translator);
        QCOMPARE(kindName(error.kind), kindName(kind));
        // The value and its presence are both compared, so an absent code and an empty code are
        // not confused; the same holds for the trace id below.
        QCOMPARE(error.code.value_or(QString()), code);
        QCOMPARE(error.code.has_value(), !code.isEmpty());
        QCOMPARE(error.message, message);
        QCOMPARE(error.traceId.value_or(QString()), traceId);
        QCOMPARE(error.traceId.has_value(), !traceId.isEmpty());
        // The HTTP status is carried into the error in every row.
        QCOMPARE(error.status, std::optional(status));
        QCOMPARE(error.retryable, retryable);
    }

    // An array of messages is kept as a list, a single string becomes a one-item list, and a
    // non-text value such as age 7 is dropped, leaving only name and password.
    void httpAnswerCarriesFieldErrors() {
        const QByteArray body =
            R"({"error":{"code":"VALIDATION_FAILED","fields":{"name":["Too long","Bad characters"],"password":"Required","age":7}}})";
        const AppError error =
            normalize(HttpAnswer{.status = 422, .body = body, .headers = {}}, m_translator);
        QCOMPARE(error.kind, ErrorKind::Validation);
        QCOMPARE(error.fieldErrors, (FieldErrors{{QStringLiteral("name"), {"Too long", "Bad characters"}},
                                                 {QStringLiteral("password"), {"Required"}}}));
    }

    // Path segments are joined with dots and the index becomes a segment, so items, 0 and title
    // give items.0.title. An empty path is stored under the underscore key, and two messages for
    // the same path are merged in the order they appear.
    void schemaFailureBecomesFieldErrors() {
        const SchemaFailure failure{{
            {{QStringLiteral("items"), qsizetype{0}, QStringLiteral("title")}, QStringLiteral("Required")},
            {{}, QStringLiteral("Expected an object")},
            {{QStringLiteral("items"), qsizetype{0}, QStringLiteral("title")}, QStringLiteral("Too long")},
        }};
        const AppError error = normalize(failure, m_translator);
        QCOMPARE(error.kind, ErrorKind::Validation);
        QCOMPARE(error.message, QStringLiteral("Some of the information entered is invalid."));
        QVERIFY(!error.retryable);
        QCOMPARE(error.fieldErrors, (FieldErrors{{QStringLiteral("items.0.title"), {"Required", "Too long"}},
                                                 {QStringLiteral("_"), {"Expected an object"}}}));
        // The cause keeps a readable record of each path with its message, alongside the field
        // errors.
        QVERIFY(error.cause.contains(QStringLiteral("items.0.title: Required")));
    }

    // Each non-HTTP failure maps to one fixed kind. Timeouts and missing answers are retryable,
    // while cancellations and other failures are not. The cause carries the failure's own text
    // where it has one.
    void otherFailures_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<QString>("cause");
        QTest::newRow("canceled") << Failure(Cancellation{}) << ErrorKind::Canceled
                                  << "The request was canceled." << false << "";
        QTest::newRow("timeout") << Failure(HttpTimeout{}) << ErrorKind::Timeout
                                 << "The request took too long. Please try again." << true << "";
        QTest::newRow("no answer")
            << Failure(HttpNoAnswer{QStringLiteral("Connection refused")}) << ErrorKind::Network
            << "Couldn't reach the server. Check your internet connection and try again." << true
            << "Connection refused";
        QTest::newRow("anything else")
            << Failure(OtherFailure{QStringLiteral("TypeError: x is undefined")}) << ErrorKind::Unknown
            << "Something unexpected happened. Please try again." << false << "TypeError: x is undefined";
    }
    void otherFailures() {
        QFETCH(Failure, failure);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(bool, retryable);
        QFETCH(QString, cause);
        const AppError error = normalize(failure, m_translator);
        QCOMPARE(kindName(error.kind), kindName(kind));
        QCOMPARE(error.message, message);
        QCOMPARE(error.retryable, retryable);
        QCOMPARE(error.cause, cause);
        // None of these failures has an HTTP answer, so code, status and trace id all stay empty.
        QVERIFY(!error.code && !error.status && !error.traceId);
    }

    // An AppError passed to normalize comes back equal to itself, even with the language switched
    // to Arabic, so its message is not translated again.
    void recordPassesUnchanged() {
        AppError record =
            AppError::make(ErrorKind::Native, QStringLiteral("kept as is"), QStringLiteral("IPC_X"));
        record.traceId = QStringLiteral("t-1");
        record.retryable = true;
        record.fieldErrors.insert(QStringLiteral("a"), {QStringLiteral("b")});
        m_translator.setLanguage(Language::Ar);
        QCOMPARE(normalize(record, m_translator), record);
    }

    // Text chosen from a code, text chosen from a kind, and the session-end fallback all follow
    // the language set on the translator.
    void messagesFollowTheLanguage() {
        m_translator.setLanguage(Language::Ar);
        const AppError notFound = normalize(
            HttpAnswer{.status = 404, .body = R"({"error":{"code":"ROOM_NOT_FOUND"}})", .headers = {}},
            m_translator);
        QCOMPARE(notFound.message, QStringLiteral("الغرفة غير موجودة."));
        const AppError limited =
            normalize(HttpAnswer{.status = 429, .body = {}, .headers = {}}, m_translator);
        QCOMPARE(limited.message,
                 QStringLiteral("محاولات كثيرة جدًا. يُرجى الانتظار قليلًا ثم المحاولة مرة أخرى."));
        QCOMPARE(sessionEndMessage(std::nullopt, m_translator),
                 QStringLiteral("انقطع الاتصال بالغرفة. ادخل مرة أخرى."));
    }

    // An OperationCanceledError means Timeout only when timedOut is set and Canceled otherwise,
    // while TimeoutError means Timeout in either case. Replies that carry a status are read as
    // HTTP answers: 503 stays Server even though the body names ROOM_NOT_FOUND, because the kind
    // follows the status.
    void failureOfReply_data() {
        QTest::addColumn<QNetworkReply::NetworkError>("networkError");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("traceId");
        QTest::newRow("own time-out aborted it")
            << QNetworkReply::OperationCanceledError << 0 << true << ErrorKind::Timeout << ""
            << "";
        QTest::newRow("connection timed out")
            << QNetworkReply::TimeoutError << 0 << false << ErrorKind::Timeout << ""
            << "";
        QTest::newRow("caller aborted it")
            << QNetworkReply::OperationCanceledError << 0 << false << ErrorKind::Canceled << ""
            << "";
        QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << 0 << false << ErrorKind::Network
                                 << ""
                                 << "";
        QTest::newRow("404 answer") << QNetworkReply::ContentNotFoundError << 404 << false
                                    << ErrorKind::NotFound << "ROOM_NOT_FOUND"
                                    << "hdr-9";
        QTest::newRow("503 answer") << QNetworkReply::ServiceUnavailableError << 503 << false
                                    << ErrorKind::Server << "ROOM_NOT_FOUND"
                                    << "hdr-9";
    }
    void failureOfReply() {
        QFETCH(QNetworkReply::NetworkError, networkError);
        QFETCH(int, status);
        QFETCH(bool, timedOut);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, code);
        QFETCH(QString, traceId);
        // Every row gets the same body and header. The rows without a status expect no code and no
        // trace id, so they are not read from a reply that has no HTTP answer.
        FakeReply reply(networkError, status, R"({"error":{"code":"ROOM_NOT_FOUND"}})",
                        {{"x-request-id", "hdr-9"}});
        const AppError error = normalize(tarnwick::failureOfReply(reply, timedOut), m_translator);
        QCOMPARE(kindName(error.kind), kindName(kind));
        QCOMPARE(error.code.value_or(QString()), code);
        QCOMPARE(error.traceId.value_or(QString()), traceId);
        // The status is present only when the fake reply set one.
        QCOMPARE(error.status.has_value(), status > 0);
        // For a refused connection, the cause is the reply's error text, which the fake sets to
        // boom.
        if (kind == ErrorKind::Network)
            QCOMPARE(error.cause, QStringLiteral("boom"));
    }
};

QTEST_GUILESS_MAIN(ErrorNormalizeTest)
#include "tst_error_normalize.moc"
