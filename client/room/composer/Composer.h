// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "room/composer/ComposerText.h"
#include "room/composer/TypingSignal.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tarnwick {

class Clock;
class Scheduler;

/// The chat bar's rules: what may be sent, sending with the text restored on failure, the typing
/// signal, insertions at the caret and the placeholder. The room screen supplies where lines go.
class Composer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room screen owns its composer")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)

public:
    /// Sends a trimmed line; success or the reason it failed (the caller shows the toast).
    using Send = std::function<AsyncResult<void>(const QString& text)>;

    Composer(Scheduler& scheduler, const Clock& clock, Send send, std::function<void(bool)> onTyping,
             QObject* parent = nullptr);

    QString text() const { return m_text; }
    /// Not disabled and not blank.
    bool canSend() const;
    /// The reason while disabled with one, else the given placeholder, else the default text.
    QString placeholder() const;

    /// While the room is not connected or the user is muted; `reason` is shown in the empty field.
    void setDisabled(bool disabled, const std::optional<QString>& reason);
    /// The private chat's placeholder, or none; `standard` is "Type a message…" in the language.
    void setPlaceholders(const std::optional<QString>& given, const QString& standard);

    /// The user edited the field.
    Q_INVOKABLE void edit(const QString& text);
    /// Enter or the send button.
    Q_INVOKABLE void send();
    /// A smiley, a saved line or a name at the caret; answers the caret's new place. Sends no
    /// typing signal.
    Q_INVOKABLE int insert(const QString& inserted, bool focused, int selectionStart, int selectionEnd);

signals:
    void textChanged();
    void canSendChanged();
    void placeholderChanged();
    /// The field should take the focus (after sending or inserting).
    void focusRequested();

private:
    void setText(const QString& text);

    Send m_send;
    TypingSignal m_typing;
    QString m_text;
    bool m_disabled = false;
    std::optional<QString> m_reason;
    std::optional<QString> m_given;
    QString m_standard;
};

} // namespace tarnwick
