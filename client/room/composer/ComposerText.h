// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace tarnwick {

/// The longest line, in UTF-16 code units.
inline constexpr qsizetype kComposerMaxLength = 500;

/// The field after inserting a smiley, a saved line or a name.
struct Insertion {
    QString text;
    qsizetype caret = 0;
    /// False when the field was already full: it only takes the focus.
    bool changed = false;
};

/// Replaces the selection [selectionStart, selectionEnd) when the field has the focus, else
/// appends at the end, and puts the caret right after what was inserted. What does not fit in the
/// longest line is cut from the inserted text (never half a character), not from the user's own
/// text, so a full field does not change.
Insertion insertAtCaret(const QString& field, const QString& inserted, bool focused, qsizetype selectionStart,
                        qsizetype selectionEnd);

/// The local storage key of the recently used smileys.
QString recentSmileysKey();
/// At most this many, most recent first.
inline constexpr qsizetype kRecentSmileysMax = 24;
/// The stored list: a JSON array of texts; anything else reads as empty, other elements are dropped,
/// and more than the most are cut.
QStringList readRecentSmileys(const std::optional<QString>& stored);
/// `smiley` moved to the front (its older place removed), cut to the most.
QStringList withRecentSmiley(QStringList recent, const QString& smiley);
QString writeRecentSmileys(const QStringList& recent);

} // namespace tarnwick
