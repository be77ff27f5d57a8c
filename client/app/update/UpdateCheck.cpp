// SPDX-License-Identifier: MIT
#include "app/update/UpdateCheck.h"

#include "foundation/async/Owned.h"
#include "foundation/async/WithTimeout.h"
#include "foundation/context/WindowContext.h"
#include "foundation/logging/Logger.h"

#include <QQmlEngine>

namespace tarnwick {

// The QML path leaves host, scheduler and dialog unset here; classBegin fills them in and
// componentComplete starts the check, so nothing reads them before then.
UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent) {
}

UpdateCheck::UpdateCheck(UpdateHost* host, Scheduler& scheduler, const Translator& translator,
                         QObject* parent)
    : QObject(parent) {
    // Must come before check(): check reads m_host and m_scheduler, and settle offers through
    // m_dialog.
    use(host, scheduler, translator);
    check();
}

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::classBegin() {
    // The dialog must exist before the view's bindings read it.
    WindowContext& context = WindowContext::of(qmlEngine(this));
    // The environment's host may be null outside the desktop host; check then settles at once with
    // an error, which is logged and never offered.
    use(context.environment().updates, context.scheduler(), context.translator());
}

void UpdateCheck::componentComplete() {
    check();
}

void UpdateCheck::use(UpdateHost* host, Scheduler& scheduler, const Translator& translator) {
    m_host = host;
    m_scheduler = &scheduler;
    m_dialog = std::make_unique<UpdateDialogModel>(host, translator);
    // The unique_ptr owns the dialog; C++ ownership keeps the QML engine's collector from deleting
    // it while it is handed out through the dialog property.
    QJSEngine::setObjectOwnership(m_dialog.get(), QJSEngine::CppOwnership);
    // Once set, the flag makes every later check() return at once; only a new UpdateCheck, made
    // with a rebuilt shell, clears it.
    connect(m_dialog.get(), &UpdateDialogModel::dismissed, this, [this] { m_dismissed = true; });
}

void UpdateCheck::check() {
    // A dismissed or running check starts nothing, so the host never has two checks open for one
    // shell.
    if (m_dismissed || m_checking)
        return;
    // Checking was never set on this path, so settle's setChecking(false) emits nothing and the
    // splash does not wait.
    if (!m_host) {
        settle(std::unexpected(
            AppError::make(ErrorKind::Native, QStringLiteral("not running inside the desktop host"))));
        return;
    }
    setChecking(true);
    // With kTimeout at 3000 the message reads "update check timed out after 3000ms"; it is the
    // answer given when the host has not replied in time.
    AppError timedOut = AppError::make(
        ErrorKind::Timeout, QStringLiteral("update check timed out after %1ms").arg(kTimeout.count()));
    startOwned(this, withTimeout(*m_scheduler, kTimeout, m_host->check(), std::move(timedOut)),
               [this](const Result<std::optional<UpdateRelease>>& answer) { settle(answer); });
}

void UpdateCheck::settle(const Result<std::optional<UpdateRelease>>& answer) {
    // One logger shared by every instance, built on the first answer.
    static const Logger log = Logger::updater();
    // Three cases: an error only logs a warning, an empty optional means no newer release, and
    // only a release reaches the dialog.
    if (!answer)
        log.warn(QStringLiteral("update check failed"), answer.error().toLogContext());
    else if (!answer->has_value())
        log.debug(QStringLiteral("no update available"));
    else {
        log.info(QStringLiteral("update available"), (*answer)->version);
        m_dialog->offer(**answer);
    }
    // Cleared after the offer, so the dialog already holds the release when checkingChanged lets
    // the shell leave the splash.
    setChecking(false);
}

void UpdateCheck::setChecking(bool checking) {
    // The early return keeps checkingChanged from firing when nothing changed, as on the no-host
    // path.
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

} // namespace tarnwick
