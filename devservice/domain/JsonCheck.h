// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/ServiceError.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace tarnwick::devservice {

/// Reads a JSON object field by field and collects every problem with its field path, so one
/// answer names all that is wrong. Unknown fields are ignored.
class JsonCheck {
public:
    explicit JsonCheck(QJsonObject object, QString prefix = {});

    struct Text {
        qsizetype min = 0;
        qsizetype max = 500;
        bool trim = true;
    };

    /// A required string, trimmed unless asked not to, with its length (UTF-16 units) in range.
    QString string(const QString& key, Text rule);
    /// A string that may be null or absent (then no value).
    std::optional<QString> nullableString(const QString& key, Text rule);
    /// A string from a fixed set; absent takes the fallback when there is one.
    QString oneOf(const QString& key, const QStringList& allowed, std::optional<QString> fallback = {});
    /// A boolean; absent takes the fallback when there is one.
    bool boolean(const QString& key, std::optional<bool> fallback = {});
    /// A whole number in range.
    int integer(const QString& key, int min, int max, std::optional<int> fallback = {});
    /// A whole number in range, or null (also when absent).
    std::optional<int> nullableInteger(const QString& key, int min, int max);
    /// A nested object, checked by its own JsonCheck with the path prefixed.
    JsonCheck object(const QString& key);
    /// A list of strings, each at most `maxLength`, at most `maxItems`.
    QStringList strings(const QString& key, qsizetype maxItems, qsizetype maxLength);
    /// A list of UUIDs.
    QStringList ids(const QString& key, qsizetype maxItems);
    /// A required UUID.
    QString id(const QString& key);

    void problem(const QString& key, const QString& text);
    /// Takes the problems found by a nested check.
    void merge(const JsonCheck& nested);
    bool ok() const { return m_errors.isEmpty(); }
    const FieldErrors& errors() const { return m_errors; }
    /// VALIDATION_FAILED with every problem, for returning when !ok().
    ServiceError error() const { return ServiceError::invalid(m_errors); }
    const QJsonObject& source() const { return m_object; }

private:
    QJsonObject m_object;
    QString m_prefix;
    FieldErrors m_errors;

    QString path(const QString& key) const;
};

/// Reads a request body that must be one JSON object; an empty body reads as an empty object
/// when `emptyIsObject`, which suits requests whose fields are all optional.
Result<QJsonObject> parseObjectBody(const QByteArray& body, bool emptyIsObject = false);

} // namespace tarnwick::devservice
