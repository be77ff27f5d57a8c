// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"
#include "foundation/json/JsonNode.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

/// Length limits of a text; an empty message means the standard one.
struct TextRule {
    qsizetype minLength = 0;
    std::optional<qsizetype> maxLength = std::nullopt;
    QString tooShort = {};
    QString tooLong = {};
};

/// Bounds of an integer, both inclusive.
struct IntegerRule {
    std::optional<qint64> min = std::nullopt;
    std::optional<qint64> max = std::nullopt;
};

/// The wire names of an enumeration's values, e.g. {{u"ONLINE", Presence::Online}, …}.
template <class E> using EnumNames = std::span<const std::pair<QStringView, E>>;

/// Reads one JSON value at a path into C++ values, recording every mismatch as a SchemaProblem
/// instead of stopping at the first. A read that fails returns a default value, so a record decoder
/// is straight-line code; the caller looks at the problems once at the end (see decodeJson).
///
/// A reader of a key or element refers to the reader it came from and to the key it was given,
/// and spells out its path only when a problem is recorded: both must outlive it, as they do in a
/// decoder's straight-line reads.
class JsonReader {
public:
    JsonReader(JsonNode value, std::vector<PathStep> path, std::vector<SchemaProblem>& problems);

    const JsonNode& node() const { return m_value; }
    /// The value as a Qt JSON value (a copy, for records that keep raw JSON).
    QJsonValue value() const { return m_value.toQt(); }
    std::vector<PathStep> path() const;
    /// False for a missing object key.
    bool isPresent() const { return !m_value.isUndefined(); }
    bool isPresentAndNotNull() const { return isPresent() && !m_value.isNull(); }

    // The value itself.
    QString asText(const TextRule& rule = {}) const;
    qint64 asInteger(const IntegerRule& rule = {}) const;
    double asNumber() const;
    bool asBoolean() const;
    /// A text in the 8-4-4-4-12 hexadecimal form.
    QString asUuid() const;
    /// An ISO 8601 date and time with "Z" or a ±hh:mm offset, as milliseconds since the epoch.
    qint64 asTimestamp() const;
    /// A text that reads as an ISO 8601 date, with or without time and offset; kept as sent.
    QString asDateText() const;
    QString asOneOf(const QStringList& allowed) const;
    /// True when the value is an object; records the problem otherwise.
    bool expectObject() const;

    template <class E> E asEnum(EnumNames<E> names) const {
        if (!accept(m_value.isString(), textExpected()))
            return names.front().second;
        for (const auto& [name, value] : names) {
            if (m_value.textEquals(name))
                return value;
        }
        if (!m_silent)
            fail(expectedOneOf(names));
        return names.front().second;
    }

    /// Each element read by `decodeElement(const JsonReader&)`, at its index.
    template <class F> auto asList(F&& decodeElement) const {
        using Element = std::invoke_result_t<F&, const JsonReader&>;
        QList<Element> out;
        if (!accept(m_value.isArray(), QStringLiteral("Expected a list")))
            return out;
        const QList<JsonNode> elements = m_value.elements();
        out.reserve(elements.size());
        for (qsizetype i = 0; i < elements.size(); ++i)
            out.append(std::invoke(decodeElement, JsonReader(elements[i], this, i, false)));
        return out;
    }

    // Keys of an object value. Reading a key of something that is not an object records one
    // problem at this reader's path, and the key reads stay silent.
    JsonReader at(QStringView key) const;

    QString text(QStringView key, const TextRule& rule = {}) const { return at(key).asText(rule); }
    qint64 integer(QStringView key, const IntegerRule& rule = {}) const { return at(key).asInteger(rule); }
    double number(QStringView key) const { return at(key).asNumber(); }
    bool boolean(QStringView key) const { return at(key).asBoolean(); }
    QString uuid(QStringView key) const { return at(key).asUuid(); }
    qint64 timestamp(QStringView key) const { return at(key).asTimestamp(); }
    QString oneOf(QStringView key, const QStringList& allowed) const { return at(key).asOneOf(allowed); }
    template <class E> E enumeration(QStringView key, EnumNames<E> names) const {
        return at(key).asEnum(names);
    }
    template <class F> auto object(QStringView key, F&& decode) const {
        return std::invoke(std::forward<F>(decode), at(key));
    }
    template <class F> auto list(QStringView key, F&& decodeElement) const {
        return at(key).asList(std::forward<F>(decodeElement));
    }

    /// An absent or null key reads as none; anything else goes through `read(const JsonReader&)`.
    template <class F> auto optional(QStringView key, F&& read) const {
        using Value = std::invoke_result_t<F&, const JsonReader&>;
        const JsonReader field = at(key);
        if (!field.isPresentAndNotNull())
            return std::optional<Value>();
        return std::optional<Value>(std::invoke(read, field));
    }
    std::optional<QString> optionalText(QStringView key, const TextRule& rule = {}) const {
        return optional(key, [&rule](const JsonReader& r) { return r.asText(rule); });
    }

    /// Records a problem at this reader's path.
    void fail(QString message) const;
    /// Records `message` unless `ok`; answers `ok`.
    bool check(bool ok, QString message) const;

private:
    JsonReader(JsonNode value, std::vector<PathStep> path, std::vector<SchemaProblem>& problems, bool silent);
    // Where a child reader sits: a key (borrowed) or an index.
    using Step = std::variant<std::monostate, QStringView, qsizetype>;
    JsonReader(JsonNode value, const JsonReader* parent, Step step, bool silent);
    /// Records "Required" for a missing value, else `message`, unless `ok`; a silent reader records
    /// nothing. Answers `ok`.
    bool accept(bool ok, const QString& message) const;
    template <class E> static QString expectedOneOf(EnumNames<E> names) {
        QStringList words;
        for (const auto& entry : names)
            words << entry.first.toString();
        return expectedOneOf(words);
    }
    static QString expectedOneOf(const QStringList& words);
    static QString textExpected();

    JsonNode m_value;
    // An object's keys, read on the first key asked for.
    mutable std::optional<JsonFields> m_fields;
    std::vector<PathStep> m_rootPath; // a root reader's path as given
    const JsonReader* m_parent = nullptr;
    Step m_step;
    std::vector<SchemaProblem>* m_problems;
    bool m_silent = false;
    mutable bool m_shapeReported = false;
};

/// A record decoder: reads a record from a JsonReader.
template <class T> using JsonDecoder = std::function<T(const JsonReader&)>;

/// Runs `decode(const JsonReader&)` on the whole value; the record, or every problem found.
template <class F> auto decodeJson(const JsonNode& value, F&& decode) {
    using Record = std::invoke_result_t<F&, const JsonReader&>;
    std::vector<SchemaProblem> problems;
    Record record = std::invoke(decode, JsonReader(value, {}, problems));
    if (!problems.empty())
        return std::expected<Record, SchemaFailure>(std::unexpect, SchemaFailure{std::move(problems)});
    return std::expected<Record, SchemaFailure>(std::move(record));
}

/// Milliseconds since the epoch of an ISO 8601 date-time with a "Z" or ±hh:mm offset.
std::optional<qint64> parseTimestamp(QStringView text);

} // namespace tarnwick
