// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/handover/JoinLauncher.h"
#include "foundation/native/LinkOpener.h"
#include "foundation/window/Subscription.h"
#include "room/join/JoinApi.h"
#include "room/join/JoinVault.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class JoinForm;
class WindowContext;

/// The join window's side of joining: the target room from the main window (and any later one),
/// a form per target, and what a form's outcome tells the main window. QML reads it as the
/// singleton `JoinWindow` once the window's page is in.
class JoinWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(JoinWindow)
    QML_SINGLETON
    Q_PROPERTY(tarnwick::JoinForm* form READ form NOTIFY formChanged)
    Q_PROPERTY(QString roomTitle READ roomTitle NOTIFY formChanged)
    Q_PROPERTY(int avatarCount READ avatarCount CONSTANT)

public:
    static constexpr int kWidth = 355;
    /// Added to the measured content: the title bar and a little air.
    static constexpr int kChromeHeight = 35;

    JoinWindow(WindowContext& context, std::unique_ptr<JoinVault> vault, QObject* parent = nullptr);
    ~JoinWindow() override;
    static JoinWindow* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    JoinForm* form() const { return m_form; }
    QString roomTitle() const { return m_target ? m_target->title : QString(); }

    /// Shows the form for `target`; a form for another room is thrown away, its knock withdrawn.
    void showTarget(const JoinTarget& target);

    /// The window's height for the body and the lowest edge of the open names list (0: closed).
    static int heightFor(qreal bodyHeight, qreal dropDownBottom);
    /// Keeps the window as tall as its content.
    Q_INVOKABLE void fitContent(qreal bodyHeight, qreal dropDownBottom);
    Q_INVOKABLE void buyNickname();
    static int avatarCount();

signals:
    void formChanged();

private:
    void takeJoined(const JoinResponse& session, int avatarIndex);
    void takeHeld(const QString& message);

    WindowContext& m_context;
    std::unique_ptr<JoinVault> m_vault;
    JoinApi m_api;
    LinkOpener m_opener;
    std::optional<JoinTarget> m_target;
    QPointer<JoinForm> m_form;
    Subscription m_retarget;
};

} // namespace tarnwick
