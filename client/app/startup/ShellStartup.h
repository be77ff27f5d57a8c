// SPDX-License-Identifier: MIT
#pragma once

#include "app/update/UpdateCheck.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

class WindowContext;

/// One main shell's start: the splash stays while the account session is still initializing or
/// the update check runs, and the shell's content is built only once both have settled. Made
/// afresh with the shell, so a rebuilt shell starts over.
class ShellStartup : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tarnwick::UpdateCheck* updates READ updates WRITE setUpdates NOTIFY changed)
    /// The start has settled; stays true for the shell's life.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    /// "Checking for updates…" while the check runs, else empty.
    Q_PROPERTY(QString splashStatus READ splashStatus NOTIFY changed)

public:
    explicit ShellStartup(QObject* parent = nullptr);

    UpdateCheck* updates() const { return m_updates; }
    void setUpdates(UpdateCheck* updates);
    bool ready() const { return m_ready; }
    QString splashStatus() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    void settle();

    WindowContext* m_context = nullptr;
    QPointer<UpdateCheck> m_updates;
    bool m_complete = false;
    bool m_ready = false;
};

} // namespace tarnwick
