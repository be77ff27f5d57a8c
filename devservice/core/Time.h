// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tarnwick::devservice {

/// Wire form of a time: ISO 8601 in UTC with milliseconds and the Z designator.
QString isoTime(const QDateTime& time);
/// The wire form, or JSON null for an absent time.
QJsonValue isoTimeOrNull(const std::optional<QDateTime>& time);
/// Reads a wire time that carries Z or a numeric offset; anything else is no time.
std::optional<QDateTime> parseIsoTime(const QString& text);

/// Canonical text of a UUID (lower case, no braces).
inline QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}
/// Reads an id from a path or a body; only the bare 8-4-4-4-12 form counts.
std::optional<QUuid> parseId(QStringView text);

} // namespace tarnwick::devservice
