// SPDX-License-Identifier: MIT
#pragma once

#include "app/update/UpdateDialogModel.h"
#include "foundation/timing/Scheduler.h"
#include "foundation/update/UpdateHost.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace tarnwick {

class Translator;

/// One main shell's update check: asks the host once when the shell is built, gives up after
/// 3000 ms, and offers a newer release in its dialog. Every failure only means "no update".
/// "Later" in the dialog dismisses updates until the shell is built afresh.
class UpdateCheck : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// True while the host has not answered; the splash says so.
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    /// The dialog that offers the release found.
    Q_PROPERTY(tarnwick::UpdateDialogModel* dialog READ dialog CONSTANT)

public:
    static constexpr std::chrono::milliseconds kTimeout{3000};

    /// For QML: takes the window's update host, scheduler and translator, and checks once complete.
    explicit UpdateCheck(QObject* parent = nullptr);
    /// Checks at once; `host` is null outside the desktop host.
    UpdateCheck(UpdateHost* host, Scheduler& scheduler, const Translator& translator,
                QObject* parent = nullptr);
    ~UpdateCheck() override;

    bool checking() const { return m_checking; }
    UpdateDialogModel* dialog() const { return m_dialog.get(); }
    bool dismissed() const { return m_dismissed; }

    /// Asks the host unless updates were dismissed in this shell or a check is running.
    Q_INVOKABLE void check();

    void classBegin() override;
    void componentComplete() override;

signals:
    void checkingChanged();

private:
    void use(UpdateHost* host, Scheduler& scheduler, const Translator& translator);
    void settle(const Result<std::optional<UpdateRelease>>& answer);
    void setChecking(bool checking);

    UpdateHost* m_host = nullptr;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<UpdateDialogModel> m_dialog;
    bool m_checking = false;
    bool m_dismissed = false;
};

} // namespace tarnwick
