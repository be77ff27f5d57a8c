// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/update/DownloadMeter.h"
#include "foundation/update/UpdateHost.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tarnwick {

class Translator;

/// The update dialog: offers a release, installs it on consent with a progress line, and
/// restarts the application; a failed install can be tried again or put off with "Later".
class UpdateDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An update check makes its dialog")
    Q_PROPERTY(State state READ state NOTIFY changed)
    /// Shown from the offer until "Later"; a successful install never leaves it.
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    /// Installing or restarting: both buttons are disabled and the dialog cannot be closed.
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    /// The last install failed; the primary button then reads "Try again".
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    /// 0 to 100, or -1 while the download's size is unknown (the bar then pulses).
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    /// "Downloading… {percent}%", or "Downloading…" while the size is unknown.
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)

public:
    enum class State { Hidden, Offered, Installing, Restarting };
    Q_ENUM(State)

    /// `host` is null outside the desktop host, where nothing is ever offered.
    UpdateDialogModel(UpdateHost* host, const Translator& translator, QObject* parent = nullptr);

    State state() const { return m_state; }
    bool isOpen() const { return m_state != State::Hidden; }
    bool isBusy() const { return m_state == State::Installing || m_state == State::Restarting; }
    bool failed() const { return m_failed; }
    QString version() const;
    QString notes() const;
    int percent() const { return m_percent.value_or(-1); }
    QString progressText() const;

    /// Shows the dialog for `release`.
    void offer(UpdateRelease release);
    /// "Update now" or "Try again".
    Q_INVOKABLE void install();
    /// "Later", Escape or a click outside: closes the dialog unless an install runs.
    Q_INVOKABLE void later();

signals:
    void changed();
    /// The user put the update off; the check answers "no update" from now on.
    void dismissed();

private:
    [[nodiscard]] AsyncResult<void> installAndRestart();
    void finishInstall(const Result<void>& outcome);

    UpdateHost* m_host;
    const Translator& m_translator;
    std::optional<UpdateRelease> m_release;
    State m_state = State::Hidden;
    bool m_failed = false;
    DownloadMeter m_meter;
    std::optional<int> m_percent;
};

} // namespace tarnwick
