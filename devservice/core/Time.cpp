// SPDX-License-Identifier: MIT
#include "devservice/core/Time.h"

#include <QRegularExpression>
#include <QUuid>

namespace tarnwick::devservice {

QString isoTime(const QDateTime& time) {
    // Converted to UTC first, so the text always ends in Z, with three fraction digits.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonValue isoTimeOrNull(const std::optional<QDateTime>& time) {
    return time ? QJsonValue(isoTime(*time)) : QJsonValue(QJsonValue::Null);
}

std::optional<QDateTime> parseIsoTime(const QString& text) {
    // Text without a Z or a numeric offset is refused rather than read as local time; the form
    // with milliseconds is tried first, then the one without, and the result is turned to UTC.
    static const QRegularExpression zoned(QStringLiteral(R"((Z|[+-]\d\d:?\d\d)$)"));
    if (!zoned.match(text).hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

std::optional<QUuid> parseId(QStringView text) {
    // The length check keeps out the braced and other forms QUuid::fromString would accept; a null
    // result counts as failure unless the text is the nil id written out.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

} // namespace tarnwick::devservice
