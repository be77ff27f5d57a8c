// SPDX-License-Identifier: MIT
#include "Stream.h"

#include "foundation/signalr/HubMessages.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <random>

namespace tarnwick::bench {
namespace {

// Sender names come from one of these two lists, chosen by newPerson, with the Arabic list 60% of
// the time.
const std::array<QStringView, 16> kArabicNames{
    u"ليلى", u"أمل",  u"باسل", u"سارة", u"يوسف", u"نور", u"خالد", u"مريم",
    u"عمر",  u"هالة", u"زياد", u"رنا",  u"طارق", u"جود", u"فارس", u"سلمى",
};
const std::array<QStringView, 12> kLatinNames{
    u"Amal_88",     u"Basel", u"Cyrus", u"dina.k", u"EvenStar",  u"Farah",
    u"ghost_rider", u"Hind",  u"Idris", u"JoJo",   u"Karim_DXB", u"Lina",
};
// Chat lines for chatText; one message draws all of its lines from the same list.
const std::array<QStringView, 18> kArabicLines{
    u"مساء الخير يا جماعة",
    u"كيف حالكم الليلة؟",
    u"أهلاً وسهلاً بالجميع في الغرفة",
    u"الله يسعد مساكم",
    u"من وين انتو؟",
    u"صوتك مو واضح، جرب مرة ثانية",
    u"شكراً على الأغنية الحلوة",
    u"ممكن المايك لو سمحت",
    u"نورت الغرفة",
    u"ههههه والله صح",
    u"تصبحون على خير",
    u"رمضان كريم على الجميع",
    u"أحد يعرف متى تبدأ المسابقة؟",
    u"الجو اليوم حار جداً عندنا",
    u"اشتقنا لكم",
    u"يا هلا ومرحبا",
    u"القهوة جاهزة ☕",
    u"بالتوفيق للجميع في الامتحانات",
};
const std::array<QStringView, 16> kEnglishLines{
    u"good evening everyone",
    u"hey, how is it going?",
    u"can you hear me now?",
    u"welcome to the room!",
    u"lol that was great",
    u"brb, dinner",
    u"who is on the mic next?",
    u"nice song, what's the name?",
    u"the connection is lagging a bit tonight",
    u"greetings from Toronto",
    u"please keep it friendly in here",
    u"haha same here",
    u"good night all, see you tomorrow",
    u"is the quiz still on at nine?",
    u"thanks for the invite",
    u"where is everyone from?",
};
const std::array<QStringView, 14> kEmoji{
    u"😂", u"❤️", u"🌹", u"👍", u"🙏", u"😊", u"🔥", u"🎶", u"😎", u"🤣", u"💐", u"☕", u"🇸🇦", u"👋🏽",
};
// The two empty entries give a 2 in 7 chance of a style with no colour.
const std::array<QStringView, 7> kColours{u"",        u"",        u"#1e88e5", u"#d81b60",
                                          u"#43a047", u"#8e24aa", u"#f4511e"};
const std::array<QStringView, 6> kStatuses{u"AVAILABLE", u"AWAY",   u"BUSY",
                                           u"ON_PHONE",  u"EATING", u"SLEEPING"};
// MEMBER is listed three times to weight it: 3 in 5 non-guests get it, and 1 in 5 get each of the
// other two ranks.
const std::array<QStringView, 5> kRanks{u"MEMBER", u"MEMBER", u"MEMBER", u"ADMIN", u"MASTER"};

// Builds a stream from one seeded mt19937, so every draw, identifier and timestamp follows from
// the seed; m_time is a simulated clock in milliseconds that each step moves forward.
class Generator {
public:
    explicit Generator(quint32 seed)
        : m_random(seed)
        , m_time(QDateTime(QDate(2026, 12, 14), QTime(19, 0), Qt::UTC).toMSecsSinceEpoch()) {}

    HubStream run(int records);

private:
    struct Person {
        QJsonObject record; // as the participant list and RoomJoined carry it
        QString id() const { return record.value(QStringLiteral("id")).toString(); }
    };

    // Returns a uniform integer in 0 to n − 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    template <class List> auto pick(const List& list) {
        return list[static_cast<std::size_t>(below(int(list.size())))];
    }

    QString uuid();
    QString now() const {
        return QDateTime::fromMSecsSinceEpoch(m_time, Qt::UTC).toString(Qt::ISODateWithMs);
    }
    Person newPerson();
    QJsonObject identity(const Person& p) const;
    // Someone in the room other than the window's own participant.
    Person& someoneElse() { return m_inside[static_cast<std::size_t>(1 + below(int(m_inside.size()) - 1))]; }
    QString chatText();

    void emitEvent(const QString& target, const QJsonObject& payload);
    void step();
    void chat();
    void typing();
    void join();
    void leave();
    void speakers();
    void sendSpeakers();
    void status();
    void hand();

    std::mt19937 m_random;
    qint64 m_time;
    QString m_roomId;
    std::vector<Person> m_inside; // [0] is the window's own participant
    QStringList m_speakers;
    QList<QByteArray> m_pendingFrame;
    HubStream m_stream;
    // Records still to go into the frame being built; starting at 1 makes the first record a frame
    // of its own.
    int m_frameLeft = 1;
};

// Draws four 32-bit words and prints them as 8-4-4-4-12 hex digits. The masks force the third
// group to start with 4, and set the top two bits of the fourth group to 10, so that group starts
// with 8, 9, a or b.
QString Generator::uuid() {
    // Version 4, variant 1, as the service makes them.
    std::array<quint32, 4> words{};
    for (quint32& word : words)
        word = m_random();
    words[1] = (words[1] & 0xffff0fffu) | 0x00004000u;
    words[2] = (words[2] & 0x3fffffffu) | 0x80000000u;
    const auto hex = [](quint64 value, int digits) {
        return QString::number(value, 16).rightJustified(digits, u'0');
    };
    // rightJustified pads each piece with zeros, so a word of 0x1a prints as 0000001a and the
    // result is always 36 characters.
    return hex(words[0], 8) + u'-' + hex(words[1] >> 16, 4) + u'-' + hex(words[1] & 0xffff, 4) + u'-' +
           hex(words[2] >> 16, 4) + u'-' + hex(words[2] & 0xffff, 4) + hex(words[3], 8);
}

// Guests (35%) get a null rank and are never flagged isMasterGirl. 40% of names get a number from
// 1 to 99 appended, and 5% of people are muted until 3,600,000 ms past the current simulated time.
Generator::Person Generator::newPerson() {
    const bool guest = chance(0.35);
    const bool arabic = chance(0.6);
    QString name = arabic ? pick(kArabicNames).toString() : pick(kLatinNames).toString();
    if (chance(0.4))
        name += QString::number(below(99) + 1);
    const bool muted = chance(0.05);
    return Person{QJsonObject{
        {QStringLiteral("id"), uuid()},
        {QStringLiteral("name"), name},
        {QStringLiteral("mode"), guest ? QStringLiteral("GUEST") : QStringLiteral("MEMBER")},
        {QStringLiteral("rank"), guest ? QJsonValue(QJsonValue::Null) : QJsonValue(pick(kRanks).toString())},
        {QStringLiteral("isMasterGirl"), !guest && chance(0.05)},
        {QStringLiteral("joinedAt"), now()},
        {QStringLiteral("isMuted"), muted},
        {QStringLiteral("mutedUntil"),
         muted ? QJsonValue(
                     QDateTime::fromMSecsSinceEpoch(m_time + 3'600'000, Qt::UTC).toString(Qt::ISODateWithMs))
               : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("isSpeaker"), false},
        {QStringLiteral("handRaisedAt"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), QStringLiteral("AVAILABLE")},
        {QStringLiteral("isSpeakerMuted"), false},
    }};
}

// Copies the five fields that name a sender out of the full record, the form a message's sender
// carries.
QJsonObject Generator::identity(const Person& p) const {
    QJsonObject out;
    for (const char* key : {"id", "name", "mode", "rank", "isMasterGirl"})
        out.insert(QLatin1String(key), p.record.value(QLatin1String(key)));
    return out;
}

// Builds one or two lines (30% get two) in one language, joined by the matching comma, then adds
// one to three emoji to 45% of messages, with a single space before the first. For example, two
// English lines and no emoji give "brb, dinner, haha same here".
QString Generator::chatText() {
    QString text;
    const bool arabic = chance(0.55);
    const int parts = 1 + (chance(0.3) ? 1 : 0);
    for (int i = 0; i < parts; ++i) {
        if (!text.isEmpty())
            text += arabic ? QStringLiteral("، ") : QStringLiteral(", ");
        text += arabic ? pick(kArabicLines).toString() : pick(kEnglishLines).toString();
    }
    const int emoji = chance(0.45) ? 1 + below(3) : 0;
    for (int i = 0; i < emoji; ++i)
        text += (i == 0 ? QStringLiteral(" ") : QString()) + pick(kEmoji).toString();
    return text;
}

// Encodes one invocation whose sole argument is `payload`, with no invocation id, and appends it
// to the frame in progress. When m_frameLeft reaches 0, the pending records are joined with no
// separator into one frame, and the next frame's size is drawn: 1 record 70% of the time,
// otherwise 2 to 4.
void Generator::emitEvent(const QString& target, const QJsonObject& payload) {
    m_pendingFrame << signalr::encodeMessage(
        signalr::Invocation{std::nullopt, target, QJsonArray{payload}, {}});
    ++m_stream.records;
    if (--m_frameLeft > 0)
        return;
    m_stream.frames << m_pendingFrame.join();
    m_pendingFrame.clear();
    // Mostly one record a frame; bursts of a few when the service had several to send at once.
    m_frameLeft = chance(0.3) ? 2 + below(3) : 1;
}

// 5% of messages come from the window's own participant and the rest from someone else in the
// room; the size is one of 12, 14, 16, 18 or 20.
void Generator::chat() {
    const Person& sender = chance(0.05) ? m_inside.front() : someoneElse();
    emitEvent(QStringLiteral("RoomMessage"),
              QJsonObject{
                  {QStringLiteral("id"), uuid()},
                  {QStringLiteral("roomId"), m_roomId},
                  {QStringLiteral("sender"), identity(sender)},
                  {QStringLiteral("text"), chatText()},
                  {QStringLiteral("style"), QJsonObject{{QStringLiteral("bold"), chance(0.15)},
                                                        {QStringLiteral("color"), pick(kColours).toString()},
                                                        {QStringLiteral("size"), 12 + 2 * below(5)}}},
                  {QStringLiteral("sentAt"), now()},
                  {QStringLiteral("imageId"), QJsonValue(QJsonValue::Null)},
              });
}

void Generator::typing() {
    emitEvent(QStringLiteral("ParticipantTyping"),
              QJsonObject{{QStringLiteral("roomId"), m_roomId},
                          {QStringLiteral("participantId"), someoneElse().id()},
                          {QStringLiteral("typing"), chance(0.7)}});
}

// The new participant's full record is emitted before they are added to m_inside.
void Generator::join() {
    Person person = newPerson();
    emitEvent(QStringLiteral("RoomJoined"), QJsonObject{{QStringLiteral("roomId"), m_roomId},
                                                        {QStringLiteral("participant"), person.record}});
    m_inside.push_back(std::move(person));
}

// Removes someone other than index 0 and announces it. If they held the mic, a SpeakersChanged
// follows, so one call can emit two records.
void Generator::leave() {
    const std::size_t index = static_cast<std::size_t>(1 + below(int(m_inside.size()) - 1));
    const QString id = m_inside[index].id();
    m_inside.erase(m_inside.begin() + static_cast<std::ptrdiff_t>(index));
    emitEvent(QStringLiteral("RoomLeft"),
              QJsonObject{{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("participantId"), id}});
    if (m_speakers.removeAll(id) > 0)
        sendSpeakers();
}

// Takes a random speaker off when there are 4 or more, or with 45% odds when there is any;
// otherwise puts someone else on. If that person was already a speaker, the list stays the same
// but is still sent.
void Generator::speakers() {
    if (m_speakers.size() >= 4 || (!m_speakers.isEmpty() && chance(0.45))) {
        m_speakers.removeAt(below(int(m_speakers.size())));
    } else {
        Person& p = someoneElse();
        if (!m_speakers.contains(p.id()))
            m_speakers << p.id();
        // The mic ends a raised hand, as the service does.
        if (!p.record.value(QStringLiteral("handRaisedAt")).isNull()) {
            p.record.insert(QStringLiteral("handRaisedAt"), QJsonValue(QJsonValue::Null));
            emitEvent(QStringLiteral("HandLowered"), QJsonObject{{QStringLiteral("roomId"), m_roomId},
                                                                 {QStringLiteral("participantId"), p.id()}});
        }
    }
    sendSpeakers();
}

// Brings each stored record's isSpeaker into line with the list, then sends the whole list.
void Generator::sendSpeakers() {
    for (Person& p : m_inside)
        p.record.insert(QStringLiteral("isSpeaker"), m_speakers.contains(p.id()));
    emitEvent(QStringLiteral("SpeakersChanged"),
              QJsonObject{{QStringLiteral("roomId"), m_roomId},
                          {QStringLiteral("speakers"), QJsonArray::fromStringList(m_speakers)}});
}

// The new status may equal the old one; the change is emitted either way.
void Generator::status() {
    Person& p = someoneElse();
    const QString word = pick(kStatuses).toString();
    p.record.insert(QStringLiteral("status"), word);
    emitEvent(QStringLiteral("ParticipantStatusChanged"),
              QJsonObject{{QStringLiteral("roomId"), m_roomId},
                          {QStringLiteral("participantId"), p.id()},
                          {QStringLiteral("status"), word}});
}

// Toggles the hand of someone else: raising stores and sends the current time, and lowering clears
// it. A speaker whose hand is down is left alone and nothing is emitted, so a step can add no
// record.
void Generator::hand() {
    Person& p = someoneElse();
    const QString id = p.id();
    if (p.record.value(QStringLiteral("handRaisedAt")).isNull()) {
        if (m_speakers.contains(id))
            return;
        p.record.insert(QStringLiteral("handRaisedAt"), now());
        emitEvent(QStringLiteral("HandRaised"), QJsonObject{{QStringLiteral("roomId"), m_roomId},
                                                            {QStringLiteral("participantId"), id},
                                                            {QStringLiteral("raisedAt"), now()}});
    } else {
        p.record.insert(QStringLiteral("handRaisedAt"), QJsonValue(QJsonValue::Null));
        emitEvent(QStringLiteral("HandLowered"),
                  QJsonObject{{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("participantId"), id}});
    }
}

// Moves the clock forward by 20 to 2,519 ms, then chooses by a roll of 0 to 99: chat 42, typing
// 24, speakers 6, status 7, hands 9, and two bands of 6 that join or leave. The first band joins
// below 90 people and leaves at 90; the second leaves above 30 and joins at 30 or fewer. This
// keeps the room between 30 and 90 people, so someoneElse always has others to choose from.
void Generator::step() {
    m_time += 20 + below(2500);
    // Roughly what a busy room sends: mostly chat and typing marks.
    const int roll = below(100);
    if (roll < 42)
        chat();
    else if (roll < 66)
        typing();
    else if (roll < 72)
        m_inside.size() < 90 ? join() : leave();
    else if (roll < 78)
        m_inside.size() > 30 ? leave() : join();
    else if (roll < 84)
        speakers();
    else if (roll < 91)
        status();
    else
        hand();
}

// Seeds 60 participants, stepping the clock back 1 to 11 minutes before each one so their joinedAt
// times lie in the past. It then resets the clock and snapshots the list as the window's starting
// state, with index 0 as the window's own participant.
HubStream Generator::run(int records) {
    m_roomId = uuid();
    for (int i = 0; i < 60; ++i) {
        m_time -= 60'000 + below(600'000);
        m_inside.push_back(newPerson());
    }
    m_time = QDateTime(QDate(2026, 12, 14), QTime(19, 0), Qt::UTC).toMSecsSinceEpoch();
    m_stream.roomId = m_roomId;
    m_stream.meId = m_inside.front().id();
    for (const Person& p : m_inside)
        m_stream.participants.append(p.record);
    // One step can emit two records, so the stream can end with one more record than asked for.
    while (m_stream.records < records)
        step();
    // A frame still short of its drawn size is written as it stands.
    if (!m_pendingFrame.isEmpty())
        m_stream.frames << m_pendingFrame.join();
    return std::move(m_stream);
}

} // namespace

// Compact output keeps the head on one line; the trailing newline ends the last frame.
QByteArray HubStream::toFile() const {
    const QJsonObject head{{QStringLiteral("roomId"), roomId},
                           {QStringLiteral("meId"), meId},
                           {QStringLiteral("records"), records},
                           {QStringLiteral("participants"), participants}};
    QByteArray out = QJsonDocument(head).toJson(QJsonDocument::Compact);
    for (const QByteArray& frame : frames)
        out += '\n' + frame;
    return out + '\n';
}

// The first line is the head, and empty lines, such as the one after the trailing newline, are
// skipped. A head that is not a JSON object reads as empty, so the missing roomId rejects the
// file. records is taken from the head, not counted from the frames.
std::optional<HubStream> HubStream::fromFile(const QByteArray& file) {
    QList<QByteArray> lines = file.split('\n');
    if (lines.size() < 2)
        return std::nullopt;
    const QJsonObject head = QJsonDocument::fromJson(lines.takeFirst()).object();
    HubStream stream;
    stream.roomId = head.value(QStringLiteral("roomId")).toString();
    stream.meId = head.value(QStringLiteral("meId")).toString();
    stream.records = head.value(QStringLiteral("records")).toInt();
    stream.participants = head.value(QStringLiteral("participants")).toArray();
    for (QByteArray& line : lines) {
        if (!line.isEmpty())
            stream.frames << std::move(line);
    }
    if (stream.roomId.isEmpty() || stream.frames.isEmpty() || stream.records <= 0)
        return std::nullopt;
    return stream;
}

HubStream generateStream(quint32 seed, int records) {
    return Generator(seed).run(records);
}

} // namespace tarnwick::bench
