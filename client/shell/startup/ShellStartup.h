// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

class WindowContext;

/// One main shell's start: the splash stays while the account session is still initializing.
/// Made afresh with the shell, so a rebuilt shell starts over.
class ShellStartup : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool splashVisible READ splashVisible NOTIFY changed)
    Q_PROPERTY(QString splashStatus READ splashStatus NOTIFY changed)

public:
    explicit ShellStartup(QObject* parent = nullptr);

    bool splashVisible() const;
    QString splashStatus() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    WindowContext* m_context = nullptr;
};

} // namespace tarnwick
