// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/i18n/Translator.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace tarnwick;

// Each test gets a fresh clock, queue and model tester from init(); the translator lives across
// tests, so init() puts it back to English.
class ToastsTest : public QObject {
    Q_OBJECT

    Translator m_translator{Translations::builtIn()};
    std::unique_ptr<test::ManualScheduler> m_clock;
    std::unique_ptr<ToastQueue> m_toasts;
    // Checks the queue's model invariants on every row change that the tests cause.
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    QVariant role(int row, ToastQueue::Role role) const { return m_toasts->data(m_toasts->index(row), role); }
    // Lists every toast's title in row order, so the tests can check both which toasts are present
    // and their order.
    QStringList titles() const {
        QStringList out;
        for (int row = 0; row < m_toasts->rowCount(); ++row)
            out << role(row, ToastQueue::TitleRole).toString();
        return out;
    }

private slots:
    void init() {
        m_translator.setLanguage(Language::En);
        m_clock = std::make_unique<test::ManualScheduler>();
        // The queue keeps using the manual clock for its expiry timers, so the clock has to
        // outlive it.
        m_toasts = std::make_unique<ToastQueue>(m_translator, *m_clock);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_toasts.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Order matters here: the tester watches the queue, so it goes first; the queue is destroyed
    // before the pending check, so the check proves that destruction cancels its timers; the clock
    // goes last.
    void cleanup() {
        m_tester.reset();
        m_toasts.reset();
        QCOMPARE(m_clock->pending(), 0u); // the queue leaves no timer behind
        m_clock.reset();
    }

    // names.key(name, -1) gives -1 for a missing name, so each listed role must exist and sit at
    // or above Qt::UserRole.
    void rolesAreNamedFromUserRole() {
        const auto names = m_toasts->roleNames();
        QCOMPARE(names.value(Qt::UserRole), QByteArray("toastId"));
        for (const char* name :
             {"toastId", "tone", "title", "description", "actionLabel", "cancelLabel", "stays"})
            QVERIFY2(names.key(name, -1) >= Qt::UserRole, name);
    }

    void ordinaryToastsShowTheirTone_data() {
        QTest::addColumn<int>("tone");
        QTest::newRow("success") << int(ToastQueue::Tone::Success);
        QTest::newRow("info") << int(ToastQueue::Tone::Info);
        QTest::newRow("warning") << int(ToastQueue::Tone::Warning);
        QTest::newRow("error") << int(ToastQueue::Tone::Error);
    }
    // The row's tone is used as an index into `shows`, so the test relies on these four tones
    // having the values 0 to 3 in this order.
    void ordinaryToastsShowTheirTone() {
        QFETCH(int, tone);
        using Show = QString (ToastQueue::*)(const QString&, const QString&);
        const Show shows[] = {&ToastQueue::success, &ToastQueue::info, &ToastQueue::warning,
                              &ToastQueue::error};
        // Calls success/info/warning/error through the member pointer; each one returns the new
        // toast's id.
        const QString id =
            (m_toasts.get()->*shows[tone])(QStringLiteral("Saved"), QStringLiteral("All good"));
        QCOMPARE(m_toasts->count(), 1);
        QCOMPARE(role(0, ToastQueue::IdRole).toString(), id);
        QCOMPARE(role(0, ToastQueue::ToneRole).value<ToastQueue::Tone>(), ToastQueue::Tone(tone));
        QCOMPARE(role(0, ToastQueue::TitleRole).toString(), QStringLiteral("Saved"));
        QCOMPARE(role(0, ToastQueue::DescriptionRole).toString(), QStringLiteral("All good"));
        // Ordinary toasts carry no action label and do not stay.
        QCOMPARE(role(0, ToastQueue::ActionLabelRole).toString(), QString());
        QCOMPARE(role(0, ToastQueue::StaysRole).toBool(), false);
    }

    // "first" arrives at 0 ms and "second" at 1000 ms; "first" ends exactly at kShowTime and
    // "second" 1000 ms later. The spy sees four count changes: two arrivals and two expiries.
    void ordinaryToastsEndThemselves() {
        QSignalSpy counted(m_toasts.get(), &ToastQueue::countChanged);
        m_toasts->info(QStringLiteral("first"));
        m_clock->advance(1000ms);
        m_toasts->info(QStringLiteral("second"));
        m_clock->advance(ToastQueue::kShowTime - 1000ms - 1ms);
        QCOMPARE(titles(), (QStringList{"first", "second"}));
        m_clock->advance(1ms);
        QCOMPARE(titles(), QStringList{"second"});
        m_clock->advance(1000ms);
        QCOMPARE(m_toasts->count(), 0);
        QCOMPARE(counted.count(), 4);
    }

    // ask() takes an id, a title, and an action and a cancel choice, each a label with a callback;
    // ten minutes pass without the question expiring.
    void questionStaysUntilChosen() {
        int actions = 0;
        int cancels = 0;
        m_toasts->ask(QStringLiteral("knock-1"), QStringLiteral("Let Sam in?"),
                      {QStringLiteral("Let in"),
                       [&] {
                           ++actions;
                       }},
                      {QStringLiteral("Refuse"), [&] {
                           ++cancels;
                       }});
        m_clock->advance(10min);
        QCOMPARE(m_toasts->count(), 1);
        QCOMPARE(role(0, ToastQueue::IdRole).toString(), QStringLiteral("knock-1"));
        QCOMPARE(role(0, ToastQueue::ToneRole).value<ToastQueue::Tone>(), ToastQueue::Tone::Question);
        QCOMPARE(role(0, ToastQueue::ActionLabelRole).toString(), QStringLiteral("Let in"));
        QCOMPARE(role(0, ToastQueue::CancelLabelRole).toString(), QStringLiteral("Refuse"));
        QCOMPARE(role(0, ToastQueue::StaysRole).toBool(), true);

        // choose() runs only the action callback and removes the question.
        m_toasts->choose(QStringLiteral("knock-1"));
        QCOMPARE(m_toasts->count(), 0);
        QCOMPARE(actions, 1);
        QCOMPARE(cancels, 0);
        m_toasts->choose(QStringLiteral("knock-1")); // answered already: nothing more runs
        QCOMPARE(actions, 1);
    }

    void declineRunsTheCancelChoice() {
        int actions = 0;
        int cancels = 0;
        m_toasts->ask(QStringLiteral("q"), QStringLiteral("Sure?"),
                      {QStringLiteral("Yes"),
                       [&] {
                           ++actions;
                       }},
                      {QStringLiteral("No"), [&] {
                           ++cancels;
                       }});
        // decline() runs only the cancel callback and removes the question.
        m_toasts->decline(QStringLiteral("q"));
        QCOMPARE(std::pair(actions, cancels), std::pair(0, 1));
        QCOMPARE(m_toasts->count(), 0);
    }

    // The action callback adds a toast while choose() is still running; only the new toast remains
    // afterwards.
    void choiceMayShowAnotherToast() {
        m_toasts->ask(QStringLiteral("q"), QStringLiteral("Sure?"),
                      {QStringLiteral("Yes"),
                       [this] {
                           m_toasts->success(QStringLiteral("Done"));
                       }},
                      {QStringLiteral("No"), {}});
        m_toasts->choose(QStringLiteral("q"));
        QCOMPARE(titles(), QStringList{"Done"});
        m_toasts->ask(QStringLiteral("r"), QStringLiteral("Again?"), {QStringLiteral("Yes"), {}},
                      {QStringLiteral("No"), {}});
        m_toasts->decline(QStringLiteral("r")); // an empty callback is allowed
        QCOMPARE(titles(), QStringList{"Done"});
    }

    // dismiss() removes a toast by id without running any callback, and an unknown id is ignored.
    void dismissById() {
        int ran = 0;
        const QString keep = m_toasts->warning(QStringLiteral("keep"));
        const QString drop = m_toasts->error(QStringLiteral("drop"));
        m_toasts->ask(QStringLiteral("q"), QStringLiteral("question"),
                      {QStringLiteral("Yes"),
                       [&] {
                           ++ran;
                       }},
                      {QStringLiteral("No"), [&] {
                           ++ran;
                       }});
        QVERIFY(keep != drop);
        m_toasts->dismiss(drop);
        m_toasts->dismiss(QStringLiteral("q"));
        m_toasts->dismiss(QStringLiteral("never-shown"));
        QCOMPARE(titles(), QStringList{"keep"});
        QCOMPARE(ran, 0); // dismissing answers nothing
        // The one timer left belongs to "keep": questions have none, and dismissing "drop"
        // cancelled its timer.
        QCOMPARE(m_clock->pending(), 1u);
    }

    // Reusing a question's id swaps its title, labels and callbacks but keeps its row between
    // "before" and "after", so the old callback never runs.
    void askWithTheSameIdReplacesInPlace() {
        int first = 0;
        int second = 0;
        m_toasts->info(QStringLiteral("before"));
        m_toasts->ask(QStringLiteral("q"), QStringLiteral("one"),
                      {QStringLiteral("A"),
                       [&] {
                           ++first;
                       }},
                      {QStringLiteral("B"), {}});
        m_toasts->info(QStringLiteral("after"));
        m_toasts->ask(QStringLiteral("q"), QStringLiteral("two"),
                      {QStringLiteral("C"),
                       [&] {
                           ++second;
                       }},
                      {QStringLiteral("D"), {}});
        QCOMPARE(titles(), (QStringList{"before", "two", "after"}));
        QCOMPARE(role(1, ToastQueue::ActionLabelRole).toString(), QStringLiteral("C"));
        m_toasts->choose(QStringLiteral("q"));
        QCOMPARE(std::pair(first, second), std::pair(0, 1));
    }

    // Questions neither count toward the limit nor get pushed out. The loop adds kMaxOrdinary + 2
    // infos, so the literal list holds only if kMaxOrdinary is 5: "1" and "2" are pushed out.
    void tooManyOrdinaryToastsPushOutTheOldest() {
        m_toasts->ask(QStringLiteral("q"), QStringLiteral("question"), {QStringLiteral("Yes"), {}},
                      {QStringLiteral("No"), {}});
        for (int i = 1; i <= ToastQueue::kMaxOrdinary + 2; ++i)
            m_toasts->info(QString::number(i));
        QCOMPARE(titles(), (QStringList{"question", "3", "4", "5", "6", "7"}));
        // There is one timer per ordinary toast that remains; the pushed-out toasts' timers are
        // gone.
        QCOMPARE(m_clock->pending(), std::size_t(ToastQueue::kMaxOrdinary));
    }

    // The description follows the translator's language, but the default title stays English even
    // in Arabic.
    void fromErrorShowsTheNormalizedMessage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("default title") << int(Language::En) << false << "Something went wrong"
                                       << "The room doesn't exist.";
        QTest::newRow("default title stays English") << int(Language::Ar) << false << "Something went wrong"
                                                     << "الغرفة غير موجودة.";
        QTest::newRow("given title") << int(Language::En) << true << "Couldn't join"
                                     << "The room doesn't exist.";
    }
    void fromErrorShowsTheNormalizedMessage() {
        QFETCH(int, language);
        QFETCH(bool, titled);
        QFETCH(QString, title);
        QFETCH(QString, description);
        m_translator.setLanguage(Language(language));
        // A 404 answer whose body carries the error code ROOM_NOT_FOUND; fromError returns the new
        // toast's id, or nothing.
        const auto id = m_toasts->fromError(
            HttpAnswer{.status = 404, .body = R"({"error":{"code":"ROOM_NOT_FOUND"}})", .headers = {}},
            titled ? std::optional(title) : std::nullopt);
        QVERIFY(id);
        QCOMPARE(m_toasts->count(), 1);
        QCOMPARE(role(0, ToastQueue::IdRole).toString(), *id);
        QCOMPARE(role(0, ToastQueue::ToneRole).value<ToastQueue::Tone>(), ToastQueue::Tone::Error);
        QCOMPARE(role(0, ToastQueue::TitleRole).toString(), title);
        QCOMPARE(role(0, ToastQueue::DescriptionRole).toString(), description);
    }

    void fromErrorShowsNothingWhenCanceled_data() {
        QTest::addColumn<bool>("asRecord");
        QTest::newRow("cancellation") << false;
        QTest::newRow("canceled record") << true;
    }
    // A cancellation, whether a bare Cancellation or an error record of kind Canceled, gives no
    // toast, no inserted row and no timer.
    void fromErrorShowsNothingWhenCanceled() {
        QFETCH(bool, asRecord);
        const Failure failure = asRecord ? Failure(AppError::make(ErrorKind::Canceled, QStringLiteral("x")))
                                         : Failure(Cancellation{});
        QSignalSpy inserted(m_toasts.get(), &QAbstractItemModel::rowsInserted);
        QVERIFY(!m_toasts->fromError(failure, QStringLiteral("Title")));
        QCOMPARE(m_toasts->count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(m_clock->pending(), 0u);
    }

    // This uses the real event-loop scheduler rather than the manual clock: after() returns a
    // handle, and cancel() drops that task at once.
    void timerSchedulerRunsAndCancels() {
        TimerScheduler scheduler;
        int ran = 0;
        scheduler.after(0ms, [&] { ++ran; });
        const auto cancelled = scheduler.after(0ms, [&] { ran += 10; });
        scheduler.cancel(cancelled);
        QCOMPARE(scheduler.pending(), 1u);
        // processEvents runs at most 100 times, stopping once nothing is pending, so a stuck task
        // fails the test instead of hanging it.
        for (int i = 0; i < 100 && scheduler.pending() > 0; ++i)
            QCoreApplication::processEvents();
        // A result of 1, not 11, shows that the cancelled task never ran.
        QCOMPARE(ran, 1);
        QCOMPARE(scheduler.pending(), 0u);
    }
};

QTEST_GUILESS_MAIN(ToastsTest)
#include "tst_toasts.moc"
