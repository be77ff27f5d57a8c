// SPDX-License-Identifier: MIT
#include "foundation/json/JsonReader.h"

#include "foundation/settings/Settings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace tarnwick {
namespace {

// Doubles hold integers exactly up to 2^53; beyond that a JSON number is no longer the sender's.
constexpr double largestExactInteger = 9007199254740992.0;

struct DateTimeParts {
    QDate date;
    QTime time;
    bool hasTime = false;
    std::optional<int> offsetSeconds;
};

// Date, optional time with optional fraction (any length, as .NET sends seven digits), optional offset.
std::optional<DateTimeParts> parseIsoParts(QStringView text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(Z|[+-]\d{2}:?\d{2})?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) {
        return match.capturedView(group).toInt();
    };
    DateTimeParts parts;
    parts.date = QDate(number(1), number(2), number(3));
    const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
    parts.hasTime = match.capturedLength(4) > 0;
    parts.time = parts.hasTime ? QTime(number(4), number(5), number(6), fraction.toInt()) : QTime(0, 0);
    if (!parts.date.isValid() || !parts.time.isValid())
        return std::nullopt;
    const QStringView offset = match.capturedView(8);
    if (offset == u"Z") {
        parts.offsetSeconds = 0;
    } else if (!offset.isEmpty()) {
        const QString digits = offset.mid(1).toString().remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        parts.offsetSeconds = (offset.front() == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    return parts;
}

} // namespace

std::optional<qint64> parseTimestamp(QStringView text) {
    const std::optional<DateTimeParts> parts = parseIsoParts(text);
    if (!parts || !parts->hasTime || !parts->offsetSeconds)
        return std::nullopt;
    return QDateTime(parts->date, parts->time, Qt::OffsetFromUTC, *parts->offsetSeconds).toMSecsSinceEpoch();
}

JsonReader::JsonReader(QJsonValue value, std::vector<PathStep> path, std::vector<SchemaProblem>& problems)
    : JsonReader(std::move(value), std::move(path), problems, false) {
}

JsonReader::JsonReader(QJsonValue value, std::vector<PathStep> path, std::vector<SchemaProblem>& problems,
                       bool silent)
    : m_value(std::move(value))
    , m_path(std::move(path))
    , m_problems(&problems)
    , m_silent(silent) {
}

std::vector<PathStep> JsonReader::childPath(PathStep step) const {
    std::vector<PathStep> path = m_path;
    path.push_back(std::move(step));
    return path;
}

void JsonReader::fail(QString message) const {
    m_problems->push_back(SchemaProblem{m_path, std::move(message)});
}

bool JsonReader::check(bool ok, QString message) const {
    if (!ok && !m_silent)
        fail(std::move(message));
    return ok;
}

bool JsonReader::accept(bool ok, const QString& message) const {
    if (!ok && !m_silent)
        fail(isPresent() ? message : QStringLiteral("Required"));
    return ok;
}

QString JsonReader::expectedOneOf(const QStringList& words) {
    return QStringLiteral("Expected one of: ") + words.join(QStringLiteral(", "));
}

QString JsonReader::asText(const TextRule& rule) const {
    if (!accept(m_value.isString(), QStringLiteral("Expected text")))
        return {};
    const QString text = m_value.toString();
    if (text.size() < rule.minLength) {
        fail(rule.tooShort.isEmpty() ? QStringLiteral("Must be at least %1 characters").arg(rule.minLength)
                                     : rule.tooShort);
    }
    if (rule.maxLength && text.size() > *rule.maxLength) {
        fail(rule.tooLong.isEmpty() ? QStringLiteral("Must be at most %1 characters").arg(*rule.maxLength)
                                    : rule.tooLong);
    }
    return text;
}

double JsonReader::asNumber() const {
    if (!accept(m_value.isDouble(), QStringLiteral("Expected a number")))
        return 0;
    return m_value.toDouble();
}

qint64 JsonReader::asInteger(const IntegerRule& rule) const {
    const double number = m_value.toDouble();
    const bool integral = m_value.isDouble() && std::isfinite(number) && std::trunc(number) == number &&
                          std::fabs(number) <= largestExactInteger;
    if (!accept(integral, QStringLiteral("Expected an integer")))
        return 0;
    const auto value = static_cast<qint64>(number);
    if (rule.min && value < *rule.min)
        fail(QStringLiteral("Must be at least %1").arg(*rule.min));
    if (rule.max && value > *rule.max)
        fail(QStringLiteral("Must be at most %1").arg(*rule.max));
    return value;
}

bool JsonReader::asBoolean() const {
    if (!accept(m_value.isBool(), QStringLiteral("Expected true or false")))
        return false;
    return m_value.toBool();
}

QString JsonReader::asUuid() const {
    const QString text = m_value.toString();
    return accept(m_value.isString() && isUuid(text), QStringLiteral("Expected a UUID")) ? text : QString();
}

qint64 JsonReader::asTimestamp() const {
    const std::optional<qint64> ms = m_value.isString() ? parseTimestamp(m_value.toString()) : std::nullopt;
    return accept(ms.has_value(), QStringLiteral("Expected an ISO-8601 timestamp")) ? *ms : 0;
}

QString JsonReader::asDateText() const {
    const QString text = m_value.toString();
    const bool ok = m_value.isString() && parseIsoParts(text).has_value();
    return accept(ok, QStringLiteral("Expected an ISO-8601 timestamp")) ? text : QString();
}

QString JsonReader::asOneOf(const QStringList& allowed) const {
    const QString text = m_value.toString();
    return accept(m_value.isString() && allowed.contains(text), expectedOneOf(allowed)) ? text : QString();
}

bool JsonReader::expectObject() const {
    if (m_shapeReported)
        return false;
    if (m_value.isObject())
        return true;
    m_shapeReported = true;
    accept(false, QStringLiteral("Expected an object"));
    return false;
}

JsonReader JsonReader::at(QStringView key) const {
    const bool readable = !m_silent && expectObject();
    const QJsonValue field = readable ? m_value.toObject().value(key) : QJsonValue(QJsonValue::Undefined);
    return JsonReader(field, childPath(key.toString()), *m_problems, !readable);
}

} // namespace tarnwick
