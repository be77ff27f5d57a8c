// SPDX-License-Identifier: MIT
#include "foundation/json/JsonReader.h"

#include "foundation/settings/Settings.h"

#include <QDateTime>
#include <QJsonObject>
#include <cmath>

namespace tarnwick {
namespace {

// Doubles hold integers exactly up to 2^53; beyond that a JSON number is no longer the sender's.
constexpr double largestExactInteger = 9007199254740992.0;

// A parsed ISO text before it becomes a timestamp. hasTime stays false when only a date was read,
// and the time is then midnight. offsetSeconds is empty when neither "Z" nor an offset followed.
// timestampOf needs both of them.
struct DateTimeParts {
    QDate date;
    QTime time;
    bool hasTime = false;
    std::optional<int> offsetSeconds;
};

// The readers below take QStringView or QLatin1StringView (a parsed text read in place).

// Reads `count` ASCII digits at `at`, moving past them.
template <class View> std::optional<int> digits(View text, qsizetype& at, int count) {
    // The bounds check comes before any indexing, so a text that is too short fails with `at` left
    // unchanged.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // Both QChar and QLatin1Char give unicode(), so one body serves a QString view and a text
        // read in place.
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // For "07": 0*10+0 = 0, then 0*10+7 = 7. Counts are at most four digits, so an int cannot
        // overflow.
        value = value * 10 + (c - u'0');
    }
    // `at` moves only on success. On failure every caller still sees the position it passed in.
    at += count;
    return value;
}

// Consumes `c` only when it is the next character. A miss leaves `at` in place, so callers can try
// other separators or treat this one as optional.
template <class View> bool take(View text, qsizetype& at, char16_t c) {
    if (at >= text.size() || text[at].unicode() != c)
        return false;
    ++at;
    return true;
}

// Date, optional time with optional fraction (any length, as .NET sends seven digits), optional
// offset: YYYY-MM-DD[(T| )hh:mm[:ss[.f+]][Z|±hh[:]mm]]. Read by hand: every event carries times.
template <class View> std::optional<DateTimeParts> parseIsoParts(View text) {
    qsizetype at = 0;
    const auto year = digits(text, at, 4);
    // All five parts are read before any is checked. A miss leaves `at` where it was, so the later
    // reads fail as well and the combined test rejects the text. QDate::isValid rejects days such
    // as 2023-02-30.
    const bool dash1 = take(text, at, u'-');
    const auto month = digits(text, at, 2);
    const bool dash2 = take(text, at, u'-');
    const auto day = digits(text, at, 2);
    if (!year || !dash1 || !month || !dash2 || !day || !QDate::isValid(*year, *month, *day))
        return std::nullopt;
    DateTimeParts parts;
    parts.date = QDate(*year, *month, *day);
    parts.time = QTime(0, 0);
    // A bare date ends here as midnight with hasTime false.
    if (at == text.size())
        return parts;
    // The date and time may be separated by either "T" or a space.
    if (!take(text, at, u'T') && !take(text, at, u' '))
        return std::nullopt;
    const auto hour = digits(text, at, 2);
    const bool colon = take(text, at, u':');
    const auto minute = digits(text, at, 2);
    if (!hour || !colon || !minute)
        return std::nullopt;
    int second = 0;
    int ms = 0;
    // Seconds are optional, and a fraction is only read after seconds.
    if (take(text, at, u':')) {
        const auto s = digits(text, at, 2);
        if (!s)
            return std::nullopt;
        second = *s;
        if (take(text, at, u'.')) {
            // Milliseconds are the first three digits; the rest is finer than a time here holds.
            const qsizetype first = at;
            while (at < text.size() && text[at].unicode() >= u'0' && text[at].unicode() <= u'9') {
                if (at - first < 3)
                    ms = ms * 10 + (text[at].unicode() - u'0');
                ++at;
            }
            if (at == first)
                return std::nullopt;
            // Scales a short fraction to milliseconds. ".5" reads 5 and becomes 50, then 500.
            // ".1234567" keeps only 123.
            for (qsizetype n = at - first; n < 3; ++n)
                ms *= 10;
        }
    }
    // Rejects values such as hour 24 or minute 60, and also second 60.
    if (!QTime::isValid(*hour, *minute, second, ms))
        return std::nullopt;
    parts.hasTime = true;
    parts.time = QTime(*hour, *minute, second, ms);
    if (at == text.size())
        return parts;
    if (take(text, at, u'Z')) {
        parts.offsetSeconds = 0;
    } else {
        // `at` is inside the text here, because the end was handled just above.
        const char16_t sign = text[at].unicode();
        if (sign != u'+' && sign != u'-')
            return std::nullopt;
        ++at;
        const auto hours = digits(text, at, 2);
        // The colon is optional, so "+0530" and "+05:30" read the same. "-05:30" gives -(5*3600 +
        // 30*60) = -19800.
        take(text, at, u':');
        const auto minutes = digits(text, at, 2);
        if (!hours || !minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        parts.offsetSeconds = (sign == u'-' ? -1 : 1) * (*hours * 3600 + *minutes * 60);
    }
    // Any trailing character rejects the whole text.
    if (at != text.size())
        return std::nullopt;
    return parts;
}

template <class View> std::optional<qint64> timestampOf(View text) {
    const std::optional<DateTimeParts> parts = parseIsoParts(text);
    // A date alone, or a time without "Z" or an offset, cannot be placed on the timeline and gives
    // none.
    if (!parts || !parts->hasTime || !parts->offsetSeconds)
        return std::nullopt;
    // Plain arithmetic: the same as a QDateTime at that offset, without building one.
    constexpr qint64 unixEpochDay = 2440588;
    constexpr qint64 msPerDay = 86'400'000;
    // Subtracting the offset turns local time into UTC. For "1970-01-02T00:00:00+01:00": (2440589
    // - 2440588) * 86400000 + 0 - 3600000 = 82800000.
    return (parts->date.toJulianDay() - unixEpochDay) * msPerDay + parts->time.msecsSinceStartOfDay() -
           qint64(*parts->offsetSeconds) * 1000;
}

} // namespace

// The QStringView entry for callers outside this file. Readers use timestampOf directly so a text
// read in place is not copied.
std::optional<qint64> parseTimestamp(QStringView text) {
    return timestampOf(text);
}

JsonReader::JsonReader(JsonNode value, std::vector<PathStep> path, std::vector<SchemaProblem>& problems)
    : JsonReader(std::move(value), std::move(path), problems, false) {
}

JsonReader::JsonReader(JsonNode value, std::vector<PathStep> path, std::vector<SchemaProblem>& problems,
                       bool silent)
    : m_value(std::move(value))
    , m_rootPath(std::move(path))
    , m_problems(&problems)
    , m_silent(silent) {
}

// A child shares its parent's problem list and stores only its step. Its path is worked out later,
// when a problem is recorded.
JsonReader::JsonReader(JsonNode value, const JsonReader* parent, Step step, bool silent)
    : m_value(std::move(value))
    , m_parent(parent)
    , m_step(step)
    , m_problems(parent->m_problems)
    , m_silent(silent) {
}

// Walks the parents recursively back to the root's given path. The borrowed key is copied into a
// QString only here.
std::vector<PathStep> JsonReader::path() const {
    if (!m_parent)
        return m_rootPath;
    std::vector<PathStep> path = m_parent->path();
    if (const auto* key = std::get_if<QStringView>(&m_step))
        path.emplace_back(key->toString());
    else if (const auto* index = std::get_if<qsizetype>(&m_step))
        path.emplace_back(*index);
    return path;
}

void JsonReader::fail(QString message) const {
    m_problems->push_back(SchemaProblem{path(), std::move(message)});
}

// A silent reader records nothing but still answers `ok`, so callers can branch on it.
bool JsonReader::check(bool ok, QString message) const {
    if (!ok && !m_silent)
        fail(std::move(message));
    return ok;
}

// Only an undefined value (a missing key) counts as absent. A null is present, so it gets the type
// message, not "Required".
bool JsonReader::accept(bool ok, const QString& message) const {
    if (!ok && !m_silent)
        fail(isPresent() ? message : QStringLiteral("Required"));
    return ok;
}

QString JsonReader::expectedOneOf(const QStringList& words) {
    return QStringLiteral("Expected one of: ") + words.join(QStringLiteral(", "));
}

QString JsonReader::textExpected() {
    return QStringLiteral("Expected text");
}

QString JsonReader::asText(const TextRule& rule) const {
    if (!accept(m_value.isString(), textExpected()))
        return {};
    const QString text = m_value.toString();
    // Lengths count UTF-16 code units. A text that breaks a limit is still returned after the
    // problem is recorded.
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
    if (!accept(m_value.isNumber(), QStringLiteral("Expected a number")))
        return 0;
    return m_value.toDouble();
}

qint64 JsonReader::asInteger(const IntegerRule& rule) const {
    const double number = m_value.toDouble();
    const bool integral = m_value.isNumber() && std::isfinite(number) && std::trunc(number) == number &&
                          std::fabs(number) <= largestExactInteger;
    if (!accept(integral, QStringLiteral("Expected an integer")))
        return 0;
    // After the bound check the double converts exactly. A value outside the rule's bounds is
    // recorded but still returned.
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
    // A text read in place is checked before it is copied, and copied only when accepted.
    // Non-ASCII texts and Qt values take the QString path.
    if (const std::optional<QLatin1StringView> ascii = m_value.asciiText())
        return accept(isUuid(*ascii), QStringLiteral("Expected a UUID")) ? QString(*ascii) : QString();
    const QString text = m_value.toString();
    return accept(m_value.isString() && isUuid(text), QStringLiteral("Expected a UUID")) ? text : QString();
}

qint64 JsonReader::asTimestamp() const {
    const std::optional<QLatin1StringView> ascii = m_value.asciiText();
    // Read in place when possible, else through a QString copy. A non-text gives none and so reads
    // as 0.
    const std::optional<qint64> ms = ascii                ? timestampOf(*ascii)
                                     : m_value.isString() ? parseTimestamp(m_value.toString())
                                                          : std::nullopt;
    return accept(ms.has_value(), QStringLiteral("Expected an ISO-8601 timestamp")) ? *ms : 0;
}

QString JsonReader::asDateText() const {
    const QString text = m_value.toString();
    // Any well-formed date passes, with or without a time or offset. The text is returned exactly
    // as sent.
    const bool ok = m_value.isString() && parseIsoParts(text).has_value();
    return accept(ok, QStringLiteral("Expected an ISO-8601 timestamp")) ? text : QString();
}

QString JsonReader::asOneOf(const QStringList& allowed) const {
    const QString text = m_value.toString();
    return accept(m_value.isString() && allowed.contains(text), expectedOneOf(allowed)) ? text : QString();
}

bool JsonReader::expectObject() const {
    // After one report, later calls return false quietly. Reading many keys of a non-object
    // therefore records a single problem. A missing value reports "Required".
    if (m_shapeReported)
        return false;
    if (m_value.isObject())
        return true;
    m_shapeReported = true;
    accept(false, QStringLiteral("Expected an object"));
    return false;
}

JsonReader JsonReader::at(QStringView key) const {
    // Keys of a silent reader or a non-object become silent undefined readers, so each of them
    // adds no problem of its own.
    const bool readable = !m_silent && expectObject();
    if (!readable)
        return JsonReader(JsonNode(), this, key, true);
    // The object's keys are indexed on the first lookup and reused for every later key of this
    // reader.
    if (!m_fields)
        m_fields.emplace(m_value);
    return JsonReader(m_fields->value(key), this, key, false);
}

} // namespace tarnwick
