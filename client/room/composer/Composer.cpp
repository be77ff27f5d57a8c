// SPDX-License-Identifier: MIT
#include "room/composer/Composer.h"

#include "foundation/async/Owned.h"

namespace tarnwick {

Composer::Composer(Scheduler& scheduler, const Clock& clock, Send send, std::function<void(bool)> onTyping,
                   QObject* parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_typing(scheduler, clock, std::move(onTyping)) {
}

bool Composer::canSend() const {
    // Whitespace-only text counts as blank: "  " trims to empty, so it cannot be sent.
    return !m_disabled && !m_text.trimmed().isEmpty();
}

QString Composer::placeholder() const {
    if (m_disabled && m_reason)
        return *m_reason;
    return m_given.value_or(m_standard);
}

void Composer::setDisabled(bool disabled, const std::optional<QString>& reason) {
    // The old values are taken before the change so each signal fires only when its value really
    // moves; setting the same disabled state twice emits nothing.
    const bool could = canSend();
    const QString before = placeholder();
    m_disabled = disabled;
    m_reason = reason;
    if (canSend() != could)
        emit canSendChanged();
    if (placeholder() != before)
        emit placeholderChanged();
}

void Composer::setPlaceholders(const std::optional<QString>& given, const QString& standard) {
    const QString before = placeholder();
    m_given = given;
    m_standard = standard;
    if (placeholder() != before)
        emit placeholderChanged();
}

void Composer::setText(const QString& text) {
    if (text == m_text)
        return;
    const bool could = canSend();
    m_text = text;
    emit textChanged();
    if (canSend() != could)
        emit canSendChanged();
}

void Composer::edit(const QString& text) {
    // Text beyond the longest line is cut here, before it is stored or reaches the typing signal.
    const QString limited = text.left(kComposerMaxLength);
    setText(limited);
    m_typing.textChanged(limited);
}

void Composer::send() {
    const QString line = m_text.trimmed();
    if (line.isEmpty() || m_disabled)
        return;
    // The field empties at once, before the reply comes, and typing stops, so the room sees no
    // typing from the sent line.
    setText(QString());
    m_typing.stop();
    emit focusRequested();
    // On failure the trimmed line comes back only into an empty field: if the user has typed "x"
    // meanwhile, "x" stays and the failed line is dropped.
    startOwned(this, m_send(line), [this, line](const Result<void>& sent) {
        // Put the line back, unless the user has started another.
        if (!sent && m_text.isEmpty())
            setText(line);
    });
}

int Composer::insert(const QString& inserted, bool focused, int selectionStart, int selectionEnd) {
    const Insertion result = insertAtCaret(m_text, inserted, focused, selectionStart, selectionEnd);
    if (result.changed)
        setText(result.text);
    emit focusRequested();
    return static_cast<int>(result.caret);
}

} // namespace tarnwick
