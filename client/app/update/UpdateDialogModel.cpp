// SPDX-License-Identifier: MIT
#include "app/update/UpdateDialogModel.h"

#include "foundation/i18n/Translator.h"
#include "foundation/logging/Logger.h"

#include <QPointer>

namespace tarnwick {
namespace {

const Logger& updaterLog() {
    // A function-local static, so the logger is built on first use and shared by every dialog.
    static const Logger logger = Logger::updater();
    return logger;
}

} // namespace

UpdateDialogModel::UpdateDialogModel(UpdateHost* host, const Translator& translator, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_translator(translator) {
    // A language switch re-emits changed, so progressText is read again in the new language.
    connect(&translator, &Translator::languageChanged, this, &UpdateDialogModel::changed);
}

QString UpdateDialogModel::version() const {
    return m_release ? m_release->version : QString();
}

QString UpdateDialogModel::notes() const {
    return m_release ? m_release->notes : QString();
}

QString UpdateDialogModel::progressText() const {
    // No percent yet means the download size is unknown; with 42 the text is built from
    // "update.downloadingPercent" with percent 42.
    if (!m_percent)
        return m_translator.translate(u"update.downloading");
    return m_translator.translate(u"update.downloadingPercent", {{QStringLiteral("percent"), *m_percent}});
}

void UpdateDialogModel::offer(UpdateRelease release) {
    // A new offer replaces any earlier release and clears an old failure; it reopens the dialog
    // even after "Later".
    m_release = std::move(release);
    m_failed = false;
    m_state = State::Offered;
    emit changed();
}

void UpdateDialogModel::install() {
    // Only an open, idle offer installs: a second click while installing does nothing, and without
    // a host nothing starts. m_release is set whenever the state is Offered.
    if (m_state != State::Offered || !m_host)
        return;
    m_failed = false;
    // Meter and percent start over, so a retry shows an unknown size, percent -1, until the first
    // event.
    m_meter = {};
    m_percent.reset();
    m_state = State::Installing;
    emit changed();
    QCoro::connect(installAndRestart(), this,
                   [this](const Result<void>& outcome) { finishInstall(outcome); });
}

AsyncResult<void> UpdateDialogModel::installAndRestart() {
    // The host may report after the dialog is gone with its window.
    const QPointer<UpdateDialogModel> self(this);
    // The host is kept in a local because the coroutine uses it after the awaits, when the dialog
    // may no longer exist.
    UpdateHost* const host = m_host;
    DownloadListener listener = [self](const DownloadEvent& event) {
        if (!self)
            return;
        // Each download event feeds the meter, which yields the percent, or none while the size is
        // unknown.
        self->m_percent = self->m_meter.add(event);
        emit self->changed();
    };
    // Named first: g++ 12 may destroy temporaries of a co_await expression twice.
    AsyncResult<void> pending = host->downloadAndInstall(*m_release, std::move(listener));
    const Result<void> installed = co_await std::move(pending);
    if (!installed)
        co_return std::unexpected(installed.error());
    // After the await, members are touched only if the dialog still exists; otherwise the outcome
    // is a cancellation.
    if (!self)
        co_return std::unexpected(AppError::make(ErrorKind::Canceled, QStringLiteral("the dialog is gone")));
    updaterLog().info(QStringLiteral("update installed, relaunching"));
    // Restarting keeps the dialog busy; the result of restart() becomes the outcome given to
    // finishInstall.
    m_state = State::Restarting;
    emit changed();
    co_return host->restart();
}

void UpdateDialogModel::finishInstall(const Result<void>& outcome) {
    // On success the state stays Restarting, so the dialog stays open and busy.
    if (outcome)
        return; // the application is restarting
    // The user sees only the failure text; the reason is for whoever reads the log.
    updaterLog().warn(QStringLiteral("update install failed"), outcome.error().toLogContext());
    m_failed = true;
    // Back to Offered with failed set, so install() accepts the next click as "Try again".
    m_state = State::Offered;
    emit changed();
}

void UpdateDialogModel::later() {
    // Ignored while installing or restarting, and when already hidden, so dismissed is sent once
    // per offer.
    if (m_state != State::Offered)
        return;
    m_state = State::Hidden;
    emit changed();
    emit dismissed();
}

} // namespace tarnwick
