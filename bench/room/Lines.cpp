// SPDX-License-Identifier: MIT
#include "Lines.h"

#include "foundation/signalr/HubMessages.h"

#include <QDateTime>
#include <QJsonArray>
#include <array>
#include <random>

namespace tarnwick::bench {
namespace {

// People's names come from this list with chance 0.6 and from kLatinNames otherwise; a name may
// then get a number from 1 to 99 appended.
const std::array<QStringView, 20> kArabicNames{
    u"ليلى", u"أمل", u"باسل", u"سارة", u"يوسف", u"نور الهدى", u"خالد",    u"مريم", u"عمر", u"هالة",
    u"زياد", u"رنا", u"طارق", u"جود",  u"فارس", u"سلمى",      u"أبو فهد", u"دانة", u"ريم", u"ماجد",
};
const std::array<QStringView, 14> kLatinNames{
    u"Amal_88", u"Basel", u"Cyrus", u"dina.k",    u"EvenStar", u"Farah", u"ghost_rider",
    u"Hind",    u"Idris", u"JoJo",  u"Karim_DXB", u"Lina",     u"Moe",   u"Zed",
};
// Repeated entries weight the draw: pick is uniform over the five slots, so a non-guest gets
// MEMBER with chance 3/5 and ADMIN or MASTER with 1/5 each.
const std::array<QStringView, 5> kRanks{u"MEMBER", u"MEMBER", u"MEMBER", u"ADMIN", u"MASTER"};

// Draw::phrases joins these with an Arabic comma and a space; Arabic lines take one to three of
// them, and mixed lines take one.
const std::array<QStringView, 32> kArabic{
    u"مساء الخير يا جماعة",
    u"كيف حالكم الليلة؟",
    u"أهلاً وسهلاً بالجميع في الغرفة",
    u"الله يسعد مساكم ويجعل أيامكم كلها فرح",
    u"من وين انتو؟",
    u"صوتك مو واضح، جرب مرة ثانية لو سمحت",
    u"شكراً على الأغنية الحلوة",
    u"ممكن المايك لو سمحت",
    u"نورت الغرفة",
    u"ههههه والله صح",
    u"تصبحون على خير",
    u"رمضان كريم على الجميع",
    u"أحد يعرف متى تبدأ المسابقة؟",
    u"الجو اليوم حار جداً عندنا، وصلت الحرارة خمسين",
    u"اشتقنا لكم",
    u"يا هلا ومرحبا",
    u"القهوة جاهزة والشاي كمان",
    u"بالتوفيق للجميع في الامتحانات",
    u"وش رايكم نلعب لعبة الأسئلة؟",
    u"أنا من جدة وأنتم؟",
    u"الله يرحم والديك",
    u"قصيدة جميلة جداً، من كاتبها؟",
    u"أول مرة أدخل هالغرفة",
    u"لا تنسون صلاة العشاء",
    u"معليش تأخرت عليكم",
    u"هذي أحلى سهرة من زمان",
    u"مين صاحب الصوت الحلو؟",
    u"عندي سؤال عن الاشتراك",
    u"ترى النت عندي ضعيف اليوم",
    u"كل عام وأنتم بخير",
    u"سلامتك، ما تشوف شر",
    u"يعطيك العافية على التنظيم",
};
// Draw::phrases joins these with ", "; English lines take one to three of them, and mixed lines
// take one or two after the Arabic phrase.
const std::array<QStringView, 32> kEnglish{
    u"good evening everyone",
    u"hey, how is it going?",
    u"can you hear me now?",
    u"welcome to the room!",
    u"lol that was great",
    u"brb, dinner",
    u"who is on the mic next?",
    u"nice song, what's the name of it?",
    u"the connection is lagging a bit tonight",
    u"greetings from Toronto",
    u"please keep it friendly in here",
    u"haha same here",
    u"good night all, see you tomorrow",
    u"is the quiz still on at nine?",
    u"thanks for the invite",
    u"where is everyone from?",
    u"I just got back from work, long day",
    u"does anyone know a good place for shawarma in Dubai?",
    u"that joke was terrible and I love it",
    u"happy birthday Farah!",
    u"my cat just walked over the keyboard",
    u"ok I'm back",
    u"who made this playlist? it's perfect",
    u"the match tonight was unbelievable",
    u"can someone explain the rules again?",
    u"coffee or tea, what's your pick",
    u"new here, hi all",
    u"same time tomorrow?",
    u"I'm practising my Arabic, be kind",
    u"congrats on the new job",
    u"the mic keeps cutting out",
    u"this room is the best on a Friday night",
};
// Emoji people send a lot, and the sequences that test a renderer: a family joined by ZWJ, skin
// tones, flags, keycaps, a subdivision flag, a rainbow flag and a heart on fire.
const std::array<QStringView, 30> kCommonEmoji{
    u"😂",    u"❤️", u"🌹", u"👍", u"🙏", u"😊", u"🔥", u"🎶", u"😎", u"🤣", u"💐",    u"☕", u"😍", u"🥰", u"😘",
    u"🤲", u"👏",      u"🎉", u"💯", u"✨", u"🌙", u"⭐", u"😅", u"🙈", u"💔",    u"🤔", u"😭", u"👀", u"💪",    u"😴",
};
const std::array<QStringView, 14> kSequences{
    u"👨‍👩‍👧‍👦",
    u"👋🏽",
    u"👍🏻",
    u"🤲🏾",
    u"🇸🇦",
    u"🇪🇬",
    u"🇦🇪",
    u"1️⃣",
    u"#️⃣",
    u"🏴󠁧󠁢󠁳󠁣󠁴󠁿",
    u"👩🏾‍💻",
    u"🏳️‍🌈",
    u"❤️‍🔥",
    u"🧕🏻",
};
// Every line picks its style colour uniformly from these eight slots.
const std::array<QStringView, 8> kColours{u"",        u"",        u"",        u"#1e88e5",
                                          u"#d81b60", u"#43a047", u"#8e24aa", u"#f4511e"};
// Picture lines take one of these six slots as their text, with no emoji tail and no mention.
const std::array<QStringView, 6> kCaptions{
    u"", u"", u"شوفوا هذي", u"look at this", u"من رحلتي 📷", u"sunset tonight 🌅"};

// Each Draw is seeded from the plan's seed, one of these stream numbers and an index alone, so any
// person, line or arrival can be rebuilt on its own without drawing the ones before it.
constexpr quint32 kPeopleStream = 1;
constexpr quint32 kMixedStream = 2;
constexpr quint32 kSmileyStream = 3;
constexpr quint32 kArrivalStream = 4;
constexpr int kLinesPerSecond = 20;

// Each call takes numbers from one Mersenne Twister, so the order of calls in line() and the
// constructor fixes what every later draw returns.
class Draw {
public:
    Draw(quint32 seed, quint32 stream, int i) {
        std::seed_seq sequence{seed, stream, static_cast<quint32>(i)};
        m_random.seed(sequence);
    }
    // n must be at least 1, since the distribution needs a range of 0 to n - 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    double fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    template <class List> QString pick(const List& list) {
        return list[static_cast<std::size_t>(below(static_cast<int>(list.size())))].toString();
    }
    QString uuid() {
        // Version 4, variant 1, as the service makes them.
        std::array<quint32, 4> words{};
        for (quint32& word : words)
            word = static_cast<quint32>(m_random());
        // Sets the top nibble of the third group to 4, the version digit: 0xabcdef12 becomes
        // 0xabcd4f12, printed as the groups "abcd" and "4f12".
        words[1] = (words[1] & 0xffff0fffu) | 0x00004000u;
        // The top two bits become 10, so the fourth group starts with 8, 9, a or b: 0x1234abcd
        // becomes 0x9234abcd.
        words[2] = (words[2] & 0x3fffffffu) | 0x80000000u;
        const auto hex = [](quint64 value, int digits) {
            return QString::number(value, 16).rightJustified(digits, u'0');
        };
        // The groups are 8-4-4-4-12; the last group is the low half of words[2] (4 digits)
        // followed by words[3] (8 digits), each zero-padded.
        return hex(words[0], 8) + u'-' + hex(words[1] >> 16, 4) + u'-' + hex(words[1] & 0xffff, 4) + u'-' +
               hex(words[2] >> 16, 4) + u'-' + hex(words[2] & 0xffff, 4) + hex(words[3], 8);
    }
    // One Bernoulli draw chooses the list, then a second draw picks within it.
    QString emoji(double sequenceShare) {
        return chance(sequenceShare) ? pick(kSequences) : pick(kCommonEmoji);
    }
    QString phrases(bool arabic, int count) {
        QString text;
        for (int k = 0; k < count; ++k) {
            if (!text.isEmpty())
                text += arabic ? QStringLiteral("، ") : QStringLiteral(", ");
            text += arabic ? pick(kArabic) : pick(kEnglish);
        }
        return text;
    }
    // The first emoji always follows a space. Each later one follows a space with chance 0.3 and
    // is otherwise glued to the one before.
    QString emojiTail(int count, double sequenceShare) {
        QString text;
        for (int k = 0; k < count; ++k)
            text += (k == 0 || chance(0.3) ? QStringLiteral(" ") : QString()) + emoji(sequenceShare);
        return text;
    }

private:
    std::mt19937 m_random;
};

// ISO 8601 in UTC with milliseconds, the shape of the sentAt field.
QString isoTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A fixed base makes the sentAt stamps the same from run to run.
const qint64 kStart = QDateTime(QDate(2026, 12, 14), QTime(19, 0), Qt::UTC).toMSecsSinceEpoch();

// Sends the payload as the only argument of an invocation with no invocation id, so no completion
// is asked for, encoded as one hub text record.
QByteArray record(const QString& target, const QJsonObject& payload) {
    return signalr::encodeMessage(signalr::Invocation{std::nullopt, target, QJsonArray{payload}, {}});
}

// A roll of 0–99 splits into bands: 0–33 Arabic (34%), 34–61 English (28%), 62–77 Mixed (16%),
// 78–97 Smileys (20%), 98–99 Picture (2%). A roll of 70 gives Mixed.
LineKind kindFrom(Draw& draw) {
    const int roll = draw.below(100);
    if (roll < 34)
        return LineKind::Arabic;
    if (roll < 62)
        return LineKind::English;
    if (roll < 78)
        return LineKind::Mixed;
    if (roll < 98)
        return LineKind::Smileys;
    return LineKind::Picture;
}

} // namespace

// Person i depends only on the seed and i, so a larger roster keeps its first people unchanged.
RoomLines::RoomLines(quint32 seed, QString roomId, QStringList pictureIds, int people)
    : m_seed(seed)
    , m_roomId(std::move(roomId))
    , m_pictures(std::move(pictureIds)) {
    for (int i = 0; i < people; ++i) {
        Draw draw(m_seed, kPeopleStream, i);
        RoomPerson person;
        person.id = draw.uuid();
        person.name = draw.chance(0.6) ? draw.pick(kArabicNames) : draw.pick(kLatinNames);
        if (draw.chance(0.4))
            person.name += QString::number(draw.below(99) + 1);
        // The guest draw comes after the name draws, and a guest takes no rank draw, which shifts
        // nothing else because each person has its own Draw.
        const bool guest = draw.chance(0.35);
        person.mode = guest ? QStringLiteral("GUEST") : QStringLiteral("MEMBER");
        // An empty rank goes out as JSON null in both personJson and line().
        person.rank = guest ? QString() : draw.pick(kRanks);
        m_people.append(person);
    }
}

QJsonObject RoomLines::personJson(int i) const {
    const RoomPerson& p = m_people.at(i);
    return QJsonObject{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("name"), p.name},
        {QStringLiteral("mode"), p.mode},
        {QStringLiteral("rank"), p.rank.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(p.rank)},
    };
}

// Replays only the first draw of line i's stream. A Picture roll with no picture ids is shown as
// Smileys, which keeps line() from indexing an empty list.
LineKind RoomLines::mixedKind(int i) const {
    Draw draw(m_seed, kMixedStream, i);
    const LineKind kind = kindFrom(draw);
    return kind == LineKind::Picture && m_pictures.isEmpty() ? LineKind::Smileys : kind;
}

QJsonObject RoomLines::mixedLine(int i) const {
    return line(kMixedStream, i, mixedKind(i));
}

QJsonObject RoomLines::smileyLine(int i) const {
    return line(kSmileyStream, i, LineKind::Smileys);
}

QJsonObject RoomLines::line(quint32 stream, int i, LineKind kind) const {
    Draw draw(m_seed, stream, i);
    if (stream == kMixedStream)
        (void)kindFrom(draw); // the kind's own draw, so the rest follows it
    // The sender is the first draw after the kind, uniform over the roster.
    const RoomPerson& sender = m_people.at(draw.below(static_cast<int>(m_people.size())));
    QString text;
    QJsonValue imageId(QJsonValue::Null);
    switch (kind) {
    case LineKind::Arabic:
        text = draw.phrases(true, 1 + draw.below(3));
        if (draw.chance(0.5))
            text += draw.emojiTail(1 + draw.below(3), 0.25);
        break;
    case LineKind::English:
        text = draw.phrases(false, 1 + draw.below(3));
        if (draw.chance(0.4))
            text += draw.emojiTail(1 + draw.below(2), 0.25);
        break;
    case LineKind::Mixed:
        text = draw.phrases(true, 1) + u' ' + draw.phrases(false, 1 + draw.below(2)) +
               draw.emojiTail(1 + draw.below(3), 0.3);
        break;
    case LineKind::Smileys: {
        // Mostly emoji: a run of 6 to 14, sometimes after a few words, repeats as people type them.
        if (draw.chance(0.4))
            text = draw.phrases(draw.chance(0.5), 1);
        // 6 + below(9) gives 6 to 14 emoji.
        const int count = 6 + draw.below(9);
        QString last;
        for (int k = 0; k < count; ++k) {
            // After the first emoji, each one repeats the previous one with chance 0.3.
            const QString one = !last.isEmpty() && draw.chance(0.3) ? last : draw.emoji(0.4);
            // No space goes at the very start; elsewhere the emoji is glued on with chance 0.25
            // and otherwise preceded by one space.
            text += (text.isEmpty() || draw.chance(0.25) ? QString() : QStringLiteral(" ")) + one;
            last = one;
        }
        // Drops the leading space left when the run follows no words.
        text = text.trimmed();
        break;
    }
    case LineKind::Picture:
        // Reached only when m_pictures is non-empty, because mixedKind turns Picture into Smileys
        // when there are no pictures.
        imageId = m_pictures.at(draw.below(static_cast<int>(m_pictures.size())));
        text = draw.pick(kCaptions);
        break;
    }
    // Now and then a line names the reader.
    if (kind != LineKind::Picture && draw.chance(0.01))
        text = QStringLiteral("@") + mentionedName() + u' ' + text;
    // The same fields as personJson, plus isMasterGirl, which is always false here.
    const QJsonObject identity{
        {QStringLiteral("id"), sender.id},
        {QStringLiteral("name"), sender.name},
        {QStringLiteral("mode"), sender.mode},
        {QStringLiteral("rank"),
         sender.rank.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(sender.rank)},
        {QStringLiteral("isMasterGirl"), false},
    };
    // The line's id, bold flag and colour are drawn after the text, so any change to the text's
    // draws also changes these fields.
    return QJsonObject{
        {QStringLiteral("id"), draw.uuid()},
        {QStringLiteral("roomId"), m_roomId},
        {QStringLiteral("sender"), identity},
        {QStringLiteral("text"), text},
        {QStringLiteral("style"), QJsonObject{{QStringLiteral("bold"), draw.chance(0.1)},
                                              {QStringLiteral("color"), draw.pick(kColours)},
                                              {QStringLiteral("size"), 15}}},
        {QStringLiteral("sentAt"), isoTime(kStart + qint64{i} * 1000 / kLinesPerSecond)},
        {QStringLiteral("imageId"), imageId},
    };
}

// Line k is due k * 1000 / rate ms in, plus a jitter under one 60 Hz frame. For k = 10 at rate 20,
// that is 500 ms plus 0 to 16.7 ms.
double RoomLines::arrivalMs(int k, double rate) const {
    Draw draw(m_seed, kArrivalStream, k);
    return k * 1000.0 / rate + draw.fraction() * 1000.0 / 60.0;
}

// Carries the same payload as mixedLine(i), so the client can compare the record's id with the row
// that lands.
QByteArray RoomLines::mixedRecord(int i) const {
    return record(QStringLiteral("RoomMessage"), mixedLine(i));
}

QByteArray RoomLines::smileyRecord(int i) const {
    return record(QStringLiteral("RoomMessage"), smileyLine(i));
}

// Empties the room's timeline; `by` is sent as the name of whoever cleared it.
QByteArray RoomLines::clearRecord(const QString& by) const {
    return record(QStringLiteral("ChatCleared"),
                  QJsonObject{{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("by"), by}});
}

} // namespace tarnwick::bench
