// SPDX-License-Identifier: MIT
#include "foundation/errors/HubErrors.h"
#include "foundation/i18n/Translator.h"

#include <QTest>

using namespace tarnwick;

namespace {

// The prefix of a failed SendMessage hub call; rows append a code to it so the parser sees the
// server's full text.
const QString kSendFailed =
    QStringLiteral("An unexpected error occurred invoking 'SendMessage' on the server. HubException: ");

} // namespace

// Checks how the text of a failed hub call becomes an error code, kind, translated message and
// retry flag, in English and Arabic.
class HubErrorsTest : public QObject {
    Q_OBJECT

    Translator m_translator{Translations::builtIn()};

private slots:
    // QTest calls init before every test function and data row, so each starts in English even
    // after arabicMessages has switched the shared translator to Arabic.
    void init() { m_translator.setLanguage(Language::En); }

    void hubTexts_data() {
        // When hasText is false the failure carries no text at all, while text stays empty so the
        // cause check still has a value to compare.
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retryable");

        const QString lost = QStringLiteral("Lost the connection to the room. Join again.");
        QTest::newRow("muted") << true << kSendFailed + "MUTED"
                               << "MUTED"
                               << "forbidden"
                               << "You're muted and can't send messages." << false;
        // RATE_LIMITED is the only row expected to be retryable, and it takes the chat wording
        // rather than a generic one.
        QTest::newRow("rate limited takes the chat variant")
            << true << kSendFailed + "RATE_LIMITED"
            << "RATE_LIMITED"
            << "rateLimited"
            << "You're sending too fast. Wait a moment and try again." << true;
        QTest::newRow("validation takes the chat variant") << true << kSendFailed + "VALIDATION_FAILED"
                                                           << "VALIDATION_FAILED"
                                                           << "validation"
                                                           << "This message can't be sent." << false;
        QTest::newRow("not in room") << true << kSendFailed + "NOT_IN_ROOM"
                                     << "NOT_IN_ROOM"
                                     << "forbidden"
                                     << "You're no longer in the room. Join again to take part." << false;
        QTest::newRow("session ended") << true << kSendFailed + "SESSION_ENDED"
                                       << "SESSION_ENDED"
                                       << "auth"
                                       << "Your room session has ended. Join again." << false;
        // Blanks after the code are ignored for matching: "MUTED" followed by two spaces, a tab
        // and a newline still reads as MUTED.
        QTest::newRow("trailing blanks") << true << kSendFailed + "MUTED  \t\n"
                                         << "MUTED"
                                         << "forbidden"
                                         << "You're muted and can't send messages." << false;
        // A code with no kind of its own falls to unknown but can still carry a specific message.
        QTest::newRow("other code with a message") << true << kSendFailed + "RECIPIENT_NOT_IN_ROOM"
                                                   << "RECIPIENT_NOT_IN_ROOM"
                                                   << "unknown"
                                                   << "That person is no longer in the room." << false;
        QTest::newRow("other code without a message")
            << true << kSendFailed + "BRAND_NEW"
            << "BRAND_NEW"
            << "unknown"
            << "Something unexpected happened. Please try again." << false;
        // Text with no HubException part, such as a closed connection, is read as CONNECTION_LOST
        // of kind websocket.
        QTest::newRow("no HubException")
            << true << "Invocation canceled due to the underlying connection being closed."
            << "CONNECTION_LOST"
            << "websocket" << lost << false;
        // The code must be the whole last part of the text: "MUTED for 5 minutes" and lower-case
        // "muted" both fall back to CONNECTION_LOST.
        QTest::newRow("word not at the end") << true << kSendFailed + "MUTED for 5 minutes"
                                             << "CONNECTION_LOST"
                                             << "websocket" << lost << false;
        QTest::newRow("lower-case word") << true << kSendFailed + "muted"
                                         << "CONNECTION_LOST"
                                         << "websocket" << lost << false;
        // An empty string and a missing text give the same result.
        QTest::newRow("empty text") << true << ""
                                    << "CONNECTION_LOST"
                                    << "websocket" << lost << false;
        QTest::newRow("no error at all") << false << ""
                                         << "CONNECTION_LOST"
                                         << "websocket" << lost << false;
    }
    void hubTexts() {
        QFETCH(bool, hasText);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, retryable);

        // Builds the optional the functions take, so the "no error at all" row passes nullopt
        // rather than an empty string.
        const std::optional<QString> errorText = hasText ? std::optional(text) : std::nullopt;
        // hubErrorCode and fromHubFailure must agree on the code for every input.
        QCOMPARE(hubErrorCode(errorText), code);
        const AppError error = fromHubFailure(errorText, m_translator);
        QCOMPARE(error.code, std::optional(code));
        QCOMPARE(kindName(error.kind), kind);
        QCOMPARE(error.message, message);
        QCOMPARE(error.retryable, retryable);
        // The raw text is kept whole as the cause; in the trailing blanks row the cause still ends
        // in the spaces, tab and newline.
        QCOMPARE(error.cause, text);
        // A hub failure never carries a status.
        QVERIFY(!error.status);
    }

    void arabicMessages_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("muted") << "MUTED"
                               << "أنت مكتوم ولا يمكنك إرسال الرسائل.";
        QTest::newRow("rate limited") << "RATE_LIMITED"
                                      << "أنت ترسل بسرعة كبيرة. انتظر قليلًا ثم حاول مرة أخرى.";
        // With an empty code the text ends right after "HubException: ", and it is read as a lost
        // connection.
        QTest::newRow("connection lost") << ""
                                         << "انقطع الاتصال بالغرفة. ادخل مرة أخرى.";
    }
    void arabicMessages() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        m_translator.setLanguage(Language::Ar);
        // Prefix plus code gives the same input hubTexts builds, now checked against the Arabic
        // message.
        QCOMPARE(fromHubFailure(kSendFailed + code, m_translator).message, message);
    }
};

QTEST_GUILESS_MAIN(HubErrorsTest)
#include "tst_hub_errors.moc"
