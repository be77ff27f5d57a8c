// SPDX-License-Identifier: MIT
#include "devservice/domain/JsonCheck.h"

#include "devservice/core/Time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace tarnwick::devservice {

JsonCheck::JsonCheck(QJsonObject object, QString prefix)
    : m_object(std::move(object))
    , m_prefix(std::move(prefix)) {
}

// Nested checks carry a dotted prefix, so key "name" checked inside object("room") is reported as
// "room.name".
QString JsonCheck::path(const QString& key) const {
    return m_prefix.isEmpty() ? key : m_prefix + u'.' + key;
}

void JsonCheck::problem(const QString& key, const QString& text) {
    // Several problems for one field pile up under the same path instead of replacing each other.
    m_errors[path(key)].append(text);
}

// Appends as they are: the nested keys already include the nested prefix that path() added.
void JsonCheck::merge(const JsonCheck& nested) {
    for (auto it = nested.m_errors.cbegin(); it != nested.m_errors.cend(); ++it)
        m_errors[it.key()].append(it.value());
}

// An absent key gives "Required" and any non-string value gives "Must be a string"; both return an
// empty string. Length is measured after trimming, so "  a " with min 2 counts as one character
// and fails. Out-of-range text is still returned, so callers must test ok() before using it.
QString JsonCheck::string(const QString& key, Text rule) {
    const QJsonValue value = m_object.value(key);
    if (!value.isString()) {
        problem(key, value.isUndefined() ? QStringLiteral("Required") : QStringLiteral("Must be a string"));
        return {};
    }
    const QString text = rule.trim ? value.toString().trimmed() : value.toString();
    // min 1 gets its own wording. Otherwise, for example, min 2 with "x" gives "Must be at least 2
    // characters".
    if (text.size() < rule.min)
        problem(key, rule.min == 1 ? QStringLiteral("Must not be empty")
                                   : QStringLiteral("Must be at least %1 characters").arg(rule.min));
    else if (text.size() > rule.max)
        problem(key, QStringLiteral("Must be at most %1 characters").arg(rule.max));
    return text;
}

// Null and absent count as the same. Anything else goes through string() with its rules, so an
// empty string with min 1 is still a problem.
std::optional<QString> JsonCheck::nullableString(const QString& key, Text rule) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return string(key, rule);
}

// Only absence takes the fallback silently. Null or an unknown value records a problem and still
// returns the fallback, or the first allowed entry when there is none, so later code has a value
// to work with.
QString JsonCheck::oneOf(const QString& key, const QStringList& allowed, std::optional<QString> fallback) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() && fallback)
        return *fallback;
    if (!value.isString() || !allowed.contains(value.toString())) {
        problem(key, QStringLiteral("Must be one of %1").arg(allowed.join(QStringLiteral(", "))));
        return fallback.value_or(allowed.value(0));
    }
    return value.toString();
}

// Same pattern as oneOf: absent with a fallback is accepted, and a wrong type records a problem
// and returns the fallback or false.
bool JsonCheck::boolean(const QString& key, std::optional<bool> fallback) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() && fallback)
        return *fallback;
    if (!value.isBool()) {
        problem(key,
                value.isUndefined() ? QStringLiteral("Required") : QStringLiteral("Must be true or false"));
        return fallback.value_or(false);
    }
    return value.toBool();
}

int JsonCheck::integer(const QString& key, int min, int max, std::optional<int> fallback) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() && fallback)
        return *fallback;
    // A non-number gives NaN here, but isDouble rejects it anyway. The trunc comparison rejects
    // fractions: 2.5 truncates to 2, which differs. JSON numbers are doubles, so 3.0 passes as 3.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::trunc(number) != number) {
        problem(key,
                value.isUndefined() ? QStringLiteral("Required") : QStringLiteral("Must be a whole number"));
        return fallback.value_or(min);
    }
    // The range is inclusive. It is tested on the double before the cast, so a value such as 1e12
    // is reported as out of range rather than converted.
    if (number < min || number > max) {
        problem(key, QStringLiteral("Must be between %1 and %2").arg(min).arg(max));
        return fallback.value_or(min);
    }
    return static_cast<int>(number);
}

// Unlike integer(), there is no fallback: absent and null both give no value and record no
// problem.
std::optional<int> JsonCheck::nullableInteger(const QString& key, int min, int max) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return integer(key, min, max);
}

// The returned check starts with an empty error list, and callers bring its problems back with
// merge(). A non-object gives a check over an empty object, so its required fields also report
// under the nested path.
JsonCheck JsonCheck::object(const QString& key) {
    const QJsonValue value = m_object.value(key);
    if (!value.isObject())
        problem(key, value.isUndefined() ? QStringLiteral("Required") : QStringLiteral("Must be an object"));
    return JsonCheck(value.toObject(), path(key));
}

// Too many entries rejects the whole list. Bad entries are reported by index, for example
// "tags.2", and skipped, so the returned list can be shorter than the input.
QStringList JsonCheck::strings(const QString& key, qsizetype maxItems, qsizetype maxLength) {
    const QJsonValue value = m_object.value(key);
    if (!value.isArray()) {
        problem(key, value.isUndefined() ? QStringLiteral("Required") : QStringLiteral("Must be a list"));
        return {};
    }
    const QJsonArray items = value.toArray();
    if (items.size() > maxItems) {
        problem(key, QStringLiteral("Must have at most %1 entries").arg(maxItems));
        return {};
    }
    QStringList out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].isString() || items[i].toString().size() > maxLength) {
            problem(key + u'.' + QString::number(i),
                    QStringLiteral("Must be a string of at most %1 characters").arg(maxLength));
            continue;
        }
        out << items[i].toString();
    }
    return out;
}

QStringList JsonCheck::ids(const QString& key, qsizetype maxItems) {
    // 36 is the length of a hyphenated UUID in text. Each parsed id is written back with idText
    // instead of being kept as the caller sent it.
    const QStringList texts = strings(key, maxItems, 36);
    QStringList out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (const auto id = parseId(texts[i]))
            out << idText(*id);
        else
            problem(key + u'.' + QString::number(i), QStringLiteral("Must be a UUID"));
    }
    return out;
}

QString JsonCheck::id(const QString& key) {
    const QString text = string(key, {.min = 1, .max = 36});
    // An empty or missing value already has its problem from string(), so returning here avoids a
    // second "Must be a UUID" for the same key.
    if (text.isEmpty())
        return {};
    const auto parsed = parseId(text);
    if (!parsed) {
        problem(key, QStringLiteral("Must be a UUID"));
        return {};
    }
    return idText(*parsed);
}

// A body of only whitespace counts as empty. Errors go under the field name "_" because they
// concern the whole body. Valid JSON that is an array or a scalar parses but is refused as not an
// object.
Result<QJsonObject> parseObjectBody(const QByteArray& body, bool emptyIsObject) {
    if (body.trimmed().isEmpty()) {
        if (emptyIsObject)
            return QJsonObject{};
        return std::unexpected(
            ServiceError::invalid(QStringLiteral("_"), QStringLiteral("A JSON object is required")));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(
            ServiceError::invalid(QStringLiteral("_"), QStringLiteral("Malformed JSON at offset %1: %2")
                                                           .arg(parseError.offset)
                                                           .arg(parseError.errorString())));
    if (!document.isObject())
        return std::unexpected(
            ServiceError::invalid(QStringLiteral("_"), QStringLiteral("Must be a JSON object")));
    return document.object();
}

} // namespace tarnwick::devservice
