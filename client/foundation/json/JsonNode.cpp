// SPDX-License-Identifier: MIT
#include "foundation/json/JsonNode.h"

#include <QAnyStringView>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <bit>
#include <cstring>
#include <simdjson.h>
#include <vector>

namespace tarnwick {
namespace {

namespace dom = simdjson::dom;

// Built from the view's explicit size, because simdjson strings are not read up to a terminating
// nul.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keys and enumeration words are nearly always ASCII: compared byte by byte, without a copy.
bool equalUtf8(std::string_view utf8, QStringView text) {
    // Example: "é" takes 2 UTF-8 bytes but 1 UTF-16 unit, so equal lengths can only come from pure
    // ASCII or from a mix that needs the full compare.
    const auto units = static_cast<std::size_t>(text.size());
    if (utf8.size() < units)
        return false; // UTF-8 never takes fewer bytes than UTF-16 code units
    if (utf8.size() == units) {
        for (std::size_t i = 0; i < units; ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            const char16_t c = text[static_cast<qsizetype>(i)].unicode();
            // At the first non-ASCII byte or unit, the comparison hands over to Qt's full
            // UTF-8/UTF-16 compare.
            if (byte >= 0x80 || c >= 0x80)
                return QAnyStringView::equal(QUtf8StringView(utf8.data(), qsizetype(utf8.size())), text);
            if (byte != c)
                return false;
        }
        return true;
    }
    // More bytes than units: equal only when the text is not all ASCII.
    if (std::ranges::all_of(utf8, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return false;
    return QAnyStringView::equal(QUtf8StringView(utf8.data(), qsizetype(utf8.size())), text);
}

// Keys in code are short and ASCII: narrowed once, each key in the text is then a length and a
// few bytes away.
class AsciiKey {
public:
    // A key longer than 32 units, or one with any unit of 0x80 or above, leaves m_size at kNone.
    // The object is then false, and the caller falls back to equalUtf8.
    explicit AsciiKey(QStringView key) {
        if (key.size() > qsizetype(sizeof m_bytes))
            return;
        char16_t high = 0;
        for (qsizetype i = 0; i < key.size(); ++i) {
            const char16_t c = key[i].unicode();
            high |= c;
            m_bytes[i] = static_cast<char>(c);
        }
        if (high < 0x80)
            m_size = std::size_t(key.size());
    }
    explicit operator bool() const { return m_size != kNone; }
    bool matches(const char* key, std::size_t size) const {
        if (size != m_size)
            return false;
        // Short keys: a loop beats a call to memcmp.
        for (std::size_t i = 0; i < size; ++i) {
            if (key[i] != m_bytes[i])
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    char m_bytes[32];
    std::size_t m_size = kNone;
};

// Converts recursively. Object insert overwrites, so of repeated keys the last one wins, as in
// JsonFields::value.
QJsonValue toQt(dom::element element) {
    switch (element.type()) {
    case dom::element_type::OBJECT: {
        QJsonObject object;
        for (const dom::key_value_pair field : dom::object(element))
            object.insert(fromUtf8(field.key), toQt(field.value));
        return object;
    }
    case dom::element_type::ARRAY: {
        QJsonArray array;
        for (const dom::element item : dom::array(element))
            array.append(toQt(item));
        return array;
    }
    case dom::element_type::STRING:
        return fromUtf8(element.get_string().value_unsafe());
    case dom::element_type::INT64:
        // Kept whole, as Qt's own reader keeps integers that fit 64 bits.
        return static_cast<qint64>(element.get_int64().value_unsafe());
    // Integers above the int64 range become doubles, as do all fractional numbers, and beyond 2^53
    // they lose precision.
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return element.get_double().value_unsafe();
    case dom::element_type::BOOL:
        return element.get_bool().value_unsafe();
    case dom::element_type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(QJsonValue::Undefined);
}

JsonNode::Kind kindOf(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return JsonNode::Kind::Null;
    case QJsonValue::Bool:
        return JsonNode::Kind::Bool;
    case QJsonValue::Double:
        return JsonNode::Kind::Number;
    case QJsonValue::String:
        return JsonNode::Kind::String;
    case QJsonValue::Array:
        return JsonNode::Kind::Array;
    case QJsonValue::Object:
        return JsonNode::Kind::Object;
    case QJsonValue::Undefined:
        break;
    }
    return JsonNode::Kind::Undefined;
}

} // namespace

// A parsed node keeps simdjson's element (its document and a place on the tape) as two words.
#define TARNWICK_ELEMENT() std::bit_cast<dom::element>(m_place)

JsonNode::JsonNode(QJsonValue value)
    : m_qt(std::move(value))
    , m_kind(kindOf(m_qt.type()))
    , m_fromQt(true) {
}

JsonNode::JsonNode(const QJsonObject& object)
    : JsonNode(QJsonValue(object)) {
}

JsonNode::JsonNode(const QJsonArray& array)
    : JsonNode(QJsonValue(array)) {
}

// m_qt is built by hand here and destroyed by hand in the destructor, only when m_fromQt is set. A
// parsed node copies just its two-word place.
JsonNode::JsonNode(const JsonNode& other)
    : m_place{nullptr, 0}
    , m_kind(other.m_kind)
    , m_fromQt(other.m_fromQt) {
    if (m_fromQt)
        new (&m_qt) QJsonValue(other.m_qt);
    else
        m_place = other.m_place;
}

JsonNode::JsonNode(JsonNode&& other) noexcept
    : m_place{nullptr, 0}
    , m_kind(other.m_kind)
    , m_fromQt(other.m_fromQt) {
    if (m_fromQt)
        new (&m_qt) QJsonValue(std::move(other.m_qt));
    else
        m_place = other.m_place;
}

// Assignment destroys this node and rebuilds it from `other`, so the Qt and parsed cases need no
// separate handling.
JsonNode& JsonNode::operator=(const JsonNode& other) {
    if (this != &other) {
        this->~JsonNode();
        new (this) JsonNode(other);
    }
    return *this;
}

JsonNode& JsonNode::operator=(JsonNode&& other) noexcept {
    if (this != &other) {
        this->~JsonNode();
        new (this) JsonNode(std::move(other));
    }
    return *this;
}

JsonNode::~JsonNode() {
    if (m_fromQt)
        m_qt.~QJsonValue();
}

// The kind comes from the element's type once, at construction. The static_assert keeps the
// bit_cast between Place and dom::element valid.
JsonNode::JsonNode(Place place)
    : m_place(place) {
    static_assert(sizeof(dom::element) == sizeof(Place) && std::is_trivially_copyable_v<dom::element>);
    switch (TARNWICK_ELEMENT().type()) {
    case dom::element_type::OBJECT:
        m_kind = Kind::Object;
        break;
    case dom::element_type::ARRAY:
        m_kind = Kind::Array;
        break;
    case dom::element_type::STRING:
        m_kind = Kind::String;
        break;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        m_kind = Kind::Number;
        break;
    case dom::element_type::BOOL:
        m_kind = Kind::Bool;
        break;
    case dom::element_type::NULL_VALUE:
        m_kind = Kind::Null;
        break;
    }
}

// Past the kind check, a node is either a Qt value or a place in a parsed text.

bool JsonNode::toBool(bool otherwise) const {
    // `otherwise` is returned for every kind but Bool; no conversion from numbers or strings is
    // attempted.
    if (m_kind != Kind::Bool)
        return otherwise;
    return m_fromQt ? m_qt.toBool() : TARNWICK_ELEMENT().get_bool().value_unsafe();
}

// simdjson's get_double accepts int64 and uint64 elements too, so every Number kind reads here.
double JsonNode::toDouble(double otherwise) const {
    if (m_kind != Kind::Number)
        return otherwise;
    // Any number, as a double, the way every JSON reader but simdjson keeps them.
    return m_fromQt ? m_qt.toDouble() : TARNWICK_ELEMENT().get_double().value_unsafe();
}

QString JsonNode::toString() const {
    if (m_kind != Kind::String)
        return {};
    return m_fromQt ? m_qt.toString() : fromUtf8(TARNWICK_ELEMENT().get_string().value_unsafe());
}

// A parsed string is compared in place, without building a QString.
bool JsonNode::textEquals(QStringView text) const {
    if (m_kind != Kind::String)
        return false;
    if (m_fromQt)
        return m_qt.toString() == text;
    return equalUtf8(TARNWICK_ELEMENT().get_string().value_unsafe(), text);
}

// Only parsed strings qualify. The view points into the parser's buffer and lasts only as long as
// that parse.
std::optional<QLatin1StringView> JsonNode::asciiText() const {
    if (m_kind != Kind::String || m_fromQt)
        return std::nullopt;
    const std::string_view text = TARNWICK_ELEMENT().get_string().value_unsafe();
    unsigned char high = 0; // no early exit, so the loop vectorises
    for (const char byte : text)
        high |= static_cast<unsigned char>(byte);
    if (high >= 0x80)
        return std::nullopt;
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

// A non-object gives a default node. For parsed objects a JsonFields is built on each call, so
// repeated lookups on one object are cheaper through a single JsonFields.
JsonNode JsonNode::field(QStringView key) const {
    if (m_kind != Kind::Object)
        return {};
    if (m_fromQt)
        return JsonNode(m_qt.toObject().value(key));
    // One lookup rule for parsed objects: the key list's.
    return JsonFields(*this).value(key);
}

// Entries hold pointers into the parsed document. A Qt-backed node or a non-object leaves the list
// empty, and value() then goes through field().
JsonFields::JsonFields(const JsonNode& object)
    : m_object(object) {
    if (object.m_kind != JsonNode::Kind::Object || object.m_fromQt)
        return;
    dom::object fields;
    if (std::bit_cast<dom::element>(object.m_place).get(fields) != simdjson::SUCCESS)
        return;
    for (const dom::key_value_pair entry : fields)
        m_entries.append(
            Entry{entry.key.data(), entry.key.size(), std::bit_cast<JsonNode::Place>(entry.value)});
}

// Searches backwards, so for {"a":1,"a":2} the key "a" finds 2.
JsonNode JsonFields::value(QStringView key) const {
    if (m_object.m_kind != JsonNode::Kind::Object || m_object.m_fromQt)
        return m_object.field(key);
    const AsciiKey ascii(key);
    // The last of repeated keys wins, as in JavaScript's JSON.parse and Qt's reader.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const Entry& entry = m_entries[i];
        if (ascii ? ascii.matches(entry.key, entry.size)
                  : equalUtf8(std::string_view(entry.key, entry.size), key))
            return JsonNode(entry.place);
    }
    return {};
}

QList<JsonNode> JsonNode::elements() const {
    QList<JsonNode> out;
    if (m_kind != Kind::Array)
        return out;
    if (m_fromQt) {
        const QJsonArray array = m_qt.toArray();
        out.reserve(array.size());
        for (const QJsonValue& item : array)
            out.append(JsonNode(item));
        return out;
    }
    // A parsed array's elements become nodes that share its document. No Qt values are built.
    dom::array array;
    if (TARNWICK_ELEMENT().get(array) != simdjson::SUCCESS)
        return out;
    out.reserve(static_cast<qsizetype>(array.size()));
    for (const dom::element item : array)
        out.append(JsonNode(std::bit_cast<Place>(item)));
    return out;
}

// The loop returns on its first element, and an empty array falls through to a default node.
JsonNode JsonNode::first() const {
    if (m_kind != Kind::Array)
        return {};
    if (m_fromQt) {
        const QJsonArray array = m_qt.toArray();
        return array.isEmpty() ? JsonNode() : JsonNode(array.first());
    }
    dom::array array;
    if (TARNWICK_ELEMENT().get(array) != simdjson::SUCCESS)
        return {};
    for (const dom::element item : array)
        return JsonNode(std::bit_cast<Place>(item));
    return {};
}

QJsonValue JsonNode::toQt() const {
    if (m_fromQt)
        return m_qt;
    // A default, Undefined node has no element to convert and stays Undefined.
    return m_kind == Kind::Undefined ? QJsonValue(QJsonValue::Undefined) : tarnwick::toQt(TARNWICK_ELEMENT());
}

#undef TARNWICK_ELEMENT

struct JsonParser::State {
    dom::parser parser;
    // The text with simdjson's padding after it, reused from record to record.
    std::vector<char> buffer;
};

JsonParser::JsonParser()
    : d(std::make_unique<State>()) {
}

JsonParser::~JsonParser() = default;

// The buffer only grows and is reused. The zeroed padding after the text is required because parse
// is told not to copy (realloc false). The parser's document is also reused, so nodes from an
// earlier parse on this JsonParser stop describing their text after the next one.
std::expected<JsonNode, QString> JsonParser::parse(QByteArrayView text) {
    const auto size = static_cast<std::size_t>(text.size());
    if (d->buffer.size() < size + simdjson::SIMDJSON_PADDING)
        d->buffer.resize(size + simdjson::SIMDJSON_PADDING);
    std::memcpy(d->buffer.data(), text.data(), size);
    std::memset(d->buffer.data() + size, 0, simdjson::SIMDJSON_PADDING);
    const auto root = d->parser.parse(d->buffer.data(), size, false);
    // simdjson's own error text is returned, and no node is made.
    if (root.error())
        return std::unexpected(QString::fromUtf8(simdjson::error_message(root.error())));
    return JsonNode(std::bit_cast<JsonNode::Place>(root.value_unsafe()));
}

} // namespace tarnwick
