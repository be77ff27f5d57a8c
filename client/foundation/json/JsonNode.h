// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <expected>
#include <memory>
#include <optional>

namespace tarnwick {

class JsonParser;

/// One JSON value to be read: a value of Qt's JSON tree, or a place in a text JsonParser parsed.
/// The second kind reads the parser's result in place, with no tree built and no text copied
/// until a decoder asks for it; it is valid until that parser parses again or is destroyed.
class JsonNode {
public:
    enum class Kind : quint8 { Undefined, Null, Bool, Number, String, Array, Object };

    /// An undefined value (a missing key).
    JsonNode() noexcept
        : m_place{nullptr, 0} {}
    JsonNode(QJsonValue value); // NOLINT: a Qt value reads as itself
    JsonNode(const QJsonObject& object);
    JsonNode(const QJsonArray& array);
    JsonNode(const JsonNode& other);
    JsonNode(JsonNode&& other) noexcept;
    JsonNode& operator=(const JsonNode& other);
    JsonNode& operator=(JsonNode&& other) noexcept;
    ~JsonNode();

    Kind kind() const { return m_kind; }
    bool isUndefined() const { return kind() == Kind::Undefined; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    /// The value, or the default for another kind.
    bool toBool(bool otherwise = false) const;
    double toDouble(double otherwise = 0) const;
    QString toString() const;
    /// True when this is a text equal to `text`, without copying it.
    bool textEquals(QStringView text) const;
    /// A parsed text that is all ASCII, in place, so that ids and times are checked before any
    /// copy is made; none for anything else (Qt values included).
    std::optional<QLatin1StringView> asciiText() const;

    /// An object's value at `key` (the last one, when a key repeats); undefined when missing or
    /// when this is not an object.
    JsonNode field(QStringView key) const;
    bool contains(QStringView key) const { return !field(key).isUndefined(); }
    /// An array's elements in order; none when this is not an array.
    QList<JsonNode> elements() const;
    /// An array's first element; undefined when there is none.
    JsonNode first() const;

    /// The value as a Qt JSON value (undefined stays undefined).
    QJsonValue toQt() const;

private:
    friend class JsonParser;
    friend class JsonFields;
    struct Place {
        const void* document;
        std::size_t index;
    };
    explicit JsonNode(Place place);

    // A parsed node is two plain words: copying one calls nothing, which decoders do at every key.
    union {
        Place m_place;
        QJsonValue m_qt;
    };
    // Read once: decoders ask a node's kind several times.
    Kind m_kind = Kind::Undefined;
    bool m_fromQt = false;
};

/// An object's keys read once, for a decoder that asks for several of them: each lookup is then a
/// scan of lengths in one small array instead of a walk over the parsed object.
class JsonFields {
public:
    explicit JsonFields(const JsonNode& object);
    /// As JsonNode::field.
    JsonNode value(QStringView key) const;

private:
    struct Entry {
        const char* key;
        std::size_t size;
        JsonNode::Place place;
    };
    JsonNode m_object;
    QVarLengthArray<Entry, 12> m_entries;
};

/// Parses JSON texts with one reusable set of buffers (simdjson's DOM parser). Each parse ends the
/// validity of the nodes of the previous one.
class JsonParser {
public:
    JsonParser();
    ~JsonParser();
    JsonParser(const JsonParser&) = delete;
    JsonParser& operator=(const JsonParser&) = delete;

    /// The root value, or what is wrong with the text.
    std::expected<JsonNode, QString> parse(QByteArrayView text);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
