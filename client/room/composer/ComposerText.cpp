// SPDX-License-Identifier: MIT
#include "room/composer/ComposerText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace tarnwick {

Insertion insertAtCaret(const QString& field, const QString& inserted, bool focused, qsizetype selectionStart,
                        qsizetype selectionEnd) {
    qsizetype start = field.size();
    qsizetype end = field.size();
    if (focused) {
        // Selection ends may come in either order and out of range; they are ordered and clamped
        // to the field, so a selection 7..3 in a 5-unit field becomes 3..5.
        start = std::clamp(std::min(selectionStart, selectionEnd), qsizetype(0), field.size());
        end = std::clamp(std::max(selectionStart, selectionEnd), qsizetype(0), field.size());
    }
    // Only the inserted text gives way to the limit: what the user typed is never cut.
    qsizetype room = kComposerMaxLength - (field.size() - (end - start));
    // Room is what the field leaves free once the selection is gone: a 490-unit field with 5 units
    // selected leaves 500 - 485 = 15, and if the 15th inserted unit opens a surrogate pair only 14
    // are taken.
    if (room < inserted.size() && room > 0 && inserted[room - 1].isHighSurrogate())
        --room; // not half a character
    // Room is zero or below when the field is already at the limit; nothing is inserted then.
    const QString fitting = inserted.left(std::max<qsizetype>(room, 0));
    const QString result = field.left(start) + fitting + field.mid(end);
    // An unchanged field keeps its caret at the selection's end.
    if (result == field)
        return Insertion{.text = field, .caret = end, .changed = false};
    return Insertion{.text = result, .caret = start + fitting.size(), .changed = true};
}

QString recentSmileysKey() {
    return QStringLiteral("tarnwick:recentEmojis");
}

QStringList readRecentSmileys(const std::optional<QString>& stored) {
    QStringList out;
    if (!stored)
        return out;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isArray())
        return out;
    for (const QJsonValue& item : document.array()) {
        if (item.isString())
            out << item.toString();
    }
    return out.mid(0, kRecentSmileysMax);
}

QStringList withRecentSmiley(QStringList recent, const QString& smiley) {
    // Removing every earlier copy before prepending keeps each smiley once; the cut then drops the
    // oldest beyond 24.
    recent.removeAll(smiley);
    recent.prepend(smiley);
    return recent.mid(0, kRecentSmileysMax);
}

QString writeRecentSmileys(const QStringList& recent) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(recent)).toJson(QJsonDocument::Compact));
}

} // namespace tarnwick
