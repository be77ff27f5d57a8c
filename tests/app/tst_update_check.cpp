// SPDX-License-Identifier: MIT
#include "FakeUpdateHost.h"
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "app/update/UpdateCheck.h"
#include "foundation/i18n/Translator.h"

#include <QJsonObject>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;

// Registers DownloadEvent as a metatype so that QTest data columns can hold QList<DownloadEvent>
// values in progressFollowsTheDownload_data.
Q_DECLARE_METATYPE(tarnwick::DownloadEvent)

namespace {

using Answer = Result<std::optional<UpdateRelease>>;
using State = UpdateDialogModel::State;

// The scope under which the update check logs; lastMessage and every log.contains check filter on
// it, so records from other scopes never match.
const QString kUpdater = QStringLiteral("updater");

// Members are built in declaration order and the translator is switched to English in the
// constructor, before any UpdateCheck exists, so every logged or displayed text can be compared
// against English strings.
struct Fixture {
    test::ManualScheduler scheduler;
    test::FakeUpdateHost host;
    Translator translator{Translations::builtIn()};
    test::LogCapture log;

    Fixture() { translator.setLanguage(Language::En); }

    // The host's canned answer is stored before the UpdateCheck is built because its constructor
    // asks the host straight away, as host.checks == 1 shows; passing nullopt leaves the host
    // silent, so the check stays pending until answerCheck or the timeout.
    std::unique_ptr<UpdateCheck> checkWith(std::optional<Answer> answer) {
        host.checkAnswer = std::move(answer);
        return std::make_unique<UpdateCheck>(&host, scheduler, translator);
    }
    // A dialog offering 0.4.0 with its install started.
    std::unique_ptr<UpdateCheck> installing() {
        auto check = checkWith(test::release(QStringLiteral("0.4.0")));
        // The release answer has already opened the dialog in the Offered state when the
        // constructor returns, so install can be called at once and moves it to Installing.
        check->dialog()->install();
        return check;
    }
    // Walks the records from newest to oldest and returns the message of the latest one at the
    // given level in the updater scope, or an empty string if there is none.
    QString lastMessage(LogLevel level) const {
        for (auto it = log.records().rbegin(); it != log.records().rend(); ++it) {
            if (it->level == level && it->scope == kUpdater)
                return it->message;
        }
        return {};
    }
};

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Each row maps one kind of host answer to the log level and message it must produce and to
    // whether the dialog opens.
    void answersOnceWhenCreated_data() {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer release") << "newer" << int(LogLevel::Info) << "update available" << true;
        QTest::newRow("running version") << "same" << int(LogLevel::Debug) << "no update available" << false;
        QTest::newRow("invalid manifest")
            << "invalid" << int(LogLevel::Warn) << "update check failed" << false;
    }
    void answersOnceWhenCreated() {
        QFETCH(QString, manifest);
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(bool, offered);
        // "newer" becomes a release, "same" an empty optional meaning there is no newer version,
        // and anything else a validation error.
        const Answer answer =
            manifest == u"newer" ? Answer(test::release(QStringLiteral("0.4.0")))
            : manifest == u"same"
                ? Answer(std::nullopt)
                : Answer(std::unexpected(AppError::make(ErrorKind::Validation, QStringLiteral("bad"))));
        Fixture f;
        const auto check = f.checkWith(answer);
        // host.checks counts the questions put to the host; 1 means the constructor asked exactly
        // once.
        QCOMPARE(f.host.checks, 1);
        QVERIFY(!check->checking());
        QVERIFY(f.log.contains(LogLevel(level), kUpdater, message));
        QCOMPARE(check->dialog()->isOpen(), offered);
        // No timer is left pending: an answer that arrives during construction must cancel the
        // 3000ms timeout or never arm it.
        QCOMPARE(f.scheduler.pending(), std::size_t{0});
        if (offered) {
            QCOMPARE(check->dialog()->version(), QStringLiteral("0.4.0"));
            // The info record is the last one logged, and it carries the offered version as its
            // context.
            QCOMPARE(f.log.records().back().context, std::optional<QJsonValue>(QStringLiteral("0.4.0")));
        }
    }

    void givesUpAfter3000ms() {
        Fixture f;
        const auto check = f.checkWith(std::nullopt); // the host never answers in time
        QVERIFY(check->checking());
        // Advancing 2999ms and then 1ms shows that the timeout fires at exactly 3000ms and not a
        // millisecond earlier.
        f.scheduler.advance(2999ms);
        QVERIFY(check->checking());
        f.scheduler.advance(1ms);
        QVERIFY(!check->checking());
        QVERIFY(!check->dialog()->isOpen());
        QVERIFY(f.log.contains(LogLevel::Warn, kUpdater, QStringLiteral("update check failed")));
        // The warning's context is an object holding the error message and its kind, here
        // "timeout".
        const QJsonObject context = f.log.records().back().context->toObject();
        QCOMPARE(context.value(QStringLiteral("message")).toString(),
                 QStringLiteral("update check timed out after 3000ms"));
        QCOMPARE(context.value(QStringLiteral("kind")).toString(), QStringLiteral("timeout"));

        // A late answer no longer counts.
        f.host.answerCheck(test::release(QStringLiteral("0.4.0")));
        // Once the timeout has fired, the answer that arrives later neither opens the dialog nor
        // logs an offer.
        QVERIFY(!check->dialog()->isOpen());
        QVERIFY(!f.log.contains(LogLevel::Info, kUpdater, QStringLiteral("update available")));
    }

    void anAnswerInTimeStopsTheTimer() {
        Fixture f;
        const auto check = f.checkWith(std::nullopt);
        // 2000ms is inside the 3000ms window, so the answer that follows is taken.
        f.scheduler.advance(2000ms);
        f.host.answerCheck(test::release(QStringLiteral("0.4.0")));
        QVERIFY(!check->checking());
        QVERIFY(check->dialog()->isOpen());
        // The answer cancelled the timer; advancing a further 5000ms afterwards must not log a
        // failure.
        QCOMPARE(f.scheduler.pending(), std::size_t{0});
        f.scheduler.advance(5000ms);
        QVERIFY(!f.log.contains(LogLevel::Warn, kUpdater, QStringLiteral("update check failed")));
    }

    void withoutTheDesktopHostFailsAtOnce() {
        Fixture f;
        // With a null host the check fails during construction, logs a warning and arms no timer.
        const UpdateCheck check(nullptr, f.scheduler, f.translator);
        QVERIFY(!check.checking());
        QVERIFY(!check.dialog()->isOpen());
        QCOMPARE(f.scheduler.pending(), std::size_t{0});
        QVERIFY(f.log.contains(LogLevel::Warn, kUpdater, QStringLiteral("update check failed")));
    }

    void laterLastsUntilTheShellIsBuiltAgain() {
        Fixture f;
        const auto check = f.checkWith(test::release(QStringLiteral("0.4.0")));
        check->dialog()->later();
        QCOMPARE(check->dialog()->state(), State::Hidden);
        QVERIFY(check->dismissed());

        // Within the same shell: "no update" at once, the host is not asked.
        check->check();
        // The count stays at 1: a dismissed check answers "no update" by itself without asking the
        // host.
        QCOMPARE(f.host.checks, 1);
        QVERIFY(!check->checking());
        QVERIFY(!check->dialog()->isOpen());

        // "Refresh" builds a new shell with a fresh check, which offers it again.
        const UpdateCheck fresh(&f.host, f.scheduler, f.translator);
        // Dismissal belongs to one UpdateCheck instance, so a new instance on the same host asks
        // again and offers the release.
        QCOMPARE(f.host.checks, 2);
        QCOMPARE(fresh.dialog()->state(), State::Offered);
    }

    // A percent of -1 means there is no known fraction, and the text then drops the percentage.
    void progressFollowsTheDownload_data() {
        QTest::addColumn<QList<DownloadEvent>>("events");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        const auto started = [](std::optional<qint64> length) {
            return DownloadEvent(DownloadStarted{length});
        };
        const auto chunk = [](qint64 length) {
            return DownloadEvent(DownloadProgress{length});
        };
        QTest::newRow("before the start") << QList<DownloadEvent>{} << -1 << "Downloading…";
        QTest::newRow("known size") << QList<DownloadEvent>{started(200000)} << 0 << "Downloading… 0%";
        // 20000 + 30000 = 50000 bytes of the announced 200000 gives 25%.
        QTest::newRow("a quarter") << QList<DownloadEvent>{started(200000), chunk(20000), chunk(30000)} << 25
                                   << "Downloading… 25%";
        // 150 bytes against an announced 100 is held at 100% and never goes past it.
        QTest::newRow("more than announced")
            << QList<DownloadEvent>{started(100), chunk(150)} << 100 << "Downloading… 100%";
        // Without an announced length no fraction can be computed, however many bytes arrive.
        QTest::newRow("unknown size")
            << QList<DownloadEvent>{started(std::nullopt), chunk(50000)} << -1 << "Downloading…";
        // DownloadFinished sets 100% even though no length was ever announced.
        QTest::newRow("finished") << QList<DownloadEvent>{started(std::nullopt), chunk(5), DownloadFinished{}}
                                  << 100 << "Downloading… 100%";
    }
    void progressFollowsTheDownload() {
        QFETCH(QList<DownloadEvent>, events);
        QFETCH(int, percent);
        QFETCH(QString, text);
        Fixture f;
        // The install is started first so that the events arrive while the dialog is in the
        // Installing state.
        const auto check = f.installing();
        for (const DownloadEvent& event : events)
            f.host.report(event);
        const UpdateDialogModel& dialog = *check->dialog();
        QCOMPARE(dialog.state(), State::Installing);
        QVERIFY(dialog.isBusy());
        QCOMPARE(dialog.percent(), percent);
        QCOMPARE(dialog.progressText(), text);
    }

    void aFailedInstallCanBeTriedAgain() {
        Fixture f;
        const auto check = f.installing();
        UpdateDialogModel& dialog = *check->dialog();
        dialog.later(); // refused while installing
        QCOMPARE(dialog.state(), State::Installing);

        // A failed install returns the dialog to Offered with the failed flag set, and no restart
        // is attempted.
        f.host.finishInstall(std::unexpected(
            AppError::make(ErrorKind::Native, QStringLiteral("the file's signature does not match"))));
        QCOMPARE(dialog.state(), State::Offered);
        QVERIFY(dialog.failed());
        QVERIFY(!dialog.isBusy());
        QCOMPARE(f.host.restarts, 0);

        // Installing again clears the failed flag, and the host now holds two install requests.
        dialog.install();
        QVERIFY(!dialog.failed());
        QCOMPARE(f.host.installed.size(), std::size_t{2});
        // A successful install moves straight to Restarting and asks the host for one restart.
        f.host.finishInstall({});
        QCOMPARE(dialog.state(), State::Restarting);
        QCOMPARE(f.host.restarts, 1);
        QVERIFY(f.log.contains(LogLevel::Info, kUpdater, QStringLiteral("update installed, relaunching")));
        dialog.later(); // the dialog is never left once the restart is under way
        QVERIFY(dialog.isOpen());
    }

    void aRestartThatFailsShowsTheFailure() {
        Fixture f;
        // The restart answer is set before the install starts, so the restart that follows a
        // successful install fails.
        f.host.restartAnswer = std::unexpected(AppError::make(ErrorKind::Native, QStringLiteral("no")));
        const auto check = f.installing();
        f.host.finishInstall({});
        QCOMPARE(f.host.restarts, 1);
        // A failed restart goes back to Offered with the failed flag set, just as a failed install
        // does.
        QCOMPARE(check->dialog()->state(), State::Offered);
        QVERIFY(check->dialog()->failed());
    }
};

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "tst_update_check.moc"
