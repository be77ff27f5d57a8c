// SPDX-License-Identifier: MIT
#include "devservice/domain/RoomRecords.h"

#include <QJsonArray>

namespace tarnwick::devservice {

namespace {

QJsonValue intOrNull(std::optional<int> value) {
    // Absent values become JSON null, so every field is always present in the output.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Length bounds of 0 to 100 with trimming on, shared by all six design colour fields.
constexpr JsonCheck::Text kColour{.min = 0, .max = 100, .trim = true};

} // namespace

// The four levels from widest to narrowest, as admits treats them. They validate whoCanSend,
// whoCanSpeak and whoCanSendCamera.
QStringList accessLevels() {
    return {QStringLiteral("EVERYONE"), QStringLiteral("MEMBERS_AND_MODERATORS"),
            QStringLiteral("MODERATORS_ONLY"), QStringLiteral("DISABLED")};
}

bool admits(const QString& accessLevel, DisplayRank rank) {
    // Staff pass every level, DISABLED included, and EVERYONE admits guests too.
    if (rank == DisplayRank::Staff || accessLevel == QLatin1String("EVERYONE"))
        return true;
    if (accessLevel == QLatin1String("MEMBERS_AND_MODERATORS"))
        return rank != DisplayRank::Guest;
    if (accessLevel == QLatin1String("MODERATORS_ONLY"))
        return isModerator(rank);
    // DISABLED and any unknown string refuse everyone except staff.
    return false;
}

RoomSettings RoomSettings::defaults(const QString& title) {
    RoomSettings settings;
    // The defaults have the same shape fromJson builds: every colour null, CLASSIC style, theme 0,
    // private messages open to everyone, and masters allowed to change settings.
    settings.m_record = QJsonObject{
        {QStringLiteral("roomTitle"), title},
        {QStringLiteral("welcomeMessage"), QJsonValue::Null},
        {QStringLiteral("design"), QJsonObject{{QStringLiteral("titleColor"), QJsonValue::Null},
                                               {QStringLiteral("backgroundColor"), QJsonValue::Null},
                                               {QStringLiteral("isBackgroundFlat"), false},
                                               {QStringLiteral("frameColor"), QJsonValue::Null},
                                               {QStringLiteral("selectionColor"), QJsonValue::Null},
                                               {QStringLiteral("textColor"), QJsonValue::Null},
                                               {QStringLiteral("colorTemplate"), QJsonValue::Null},
                                               {QStringLiteral("chatStyle"), QStringLiteral("CLASSIC")},
                                               {QStringLiteral("mobileTheme"), 0}}},
        {QStringLiteral("smileysEnabled"), true},
        {QStringLiteral("privateMessages"),
         QJsonObject{{QStringLiteral("whoCanSend"), QStringLiteral("EVERYONE")}}},
        {QStringLiteral("advanced"), QJsonObject{{QStringLiteral("allowAddingMasterNames"), false},
                                                 {QStringLiteral("allowMastersToChangeSettings"), true},
                                                 {QStringLiteral("disableEntryIcons"), false},
                                                 {QStringLiteral("disableLinksInChat"), false}}},
    };
    return settings;
}

Result<RoomSettings> RoomSettings::fromJson(const QJsonObject& object) {
    // Every field is read before ok() is tested, so all problems pass through this one check. The
    // output record is built only after it passes.
    JsonCheck check(object);
    // The title is required, with length 1 to 100.
    const QString title = check.string(QStringLiteral("roomTitle"), {.min = 1, .max = 100});
    const auto welcome =
        check.nullableString(QStringLiteral("welcomeMessage"), {.min = 0, .max = 2000, .trim = false});
    const bool smileys = check.boolean(QStringLiteral("smileysEnabled"));

    // Each nested object gets its own JsonCheck. merge brings its result into check, which is the
    // only check tested before returning.
    JsonCheck design = check.object(QStringLiteral("design"));
    QJsonObject designOut;
    // The design record is rebuilt from these known keys only, so extra keys in the request are
    // not stored.
    for (const char* key :
         {"titleColor", "backgroundColor", "frameColor", "selectionColor", "textColor", "colorTemplate"})
        designOut.insert(QLatin1String(key), textOrNull(design.nullableString(QLatin1String(key), kColour)));
    designOut.insert(QStringLiteral("isBackgroundFlat"), design.boolean(QStringLiteral("isBackgroundFlat")));
    designOut.insert(
        QStringLiteral("chatStyle"),
        design.oneOf(QStringLiteral("chatStyle"), {QStringLiteral("CLASSIC"), QStringLiteral("MODERN")}));
    // mobileTheme must be an integer from 0 to 99.
    designOut.insert(QStringLiteral("mobileTheme"), design.integer(QStringLiteral("mobileTheme"), 0, 99));
    check.merge(design);

    JsonCheck privateMessages = check.object(QStringLiteral("privateMessages"));
    // whoCanSend must be one of the four access levels.
    const QString whoCanSend = privateMessages.oneOf(QStringLiteral("whoCanSend"), accessLevels());
    check.merge(privateMessages);

    JsonCheck advanced = check.object(QStringLiteral("advanced"));
    QJsonObject advancedOut;
    // Only these four advanced flags are read and kept.
    for (const char* key : {"allowAddingMasterNames", "allowMastersToChangeSettings", "disableEntryIcons",
                            "disableLinksInChat"})
        advancedOut.insert(QLatin1String(key), advanced.boolean(QLatin1String(key)));
    check.merge(advanced);

    if (!check.ok())
        return std::unexpected(check.error());
    RoomSettings settings;
    // The stored record is assembled from validated values alone, not copied from the input
    // object.
    settings.m_record = QJsonObject{
        {QStringLiteral("roomTitle"), title},
        {QStringLiteral("welcomeMessage"), textOrNull(welcome)},
        {QStringLiteral("design"), designOut},
        {QStringLiteral("smileysEnabled"), smileys},
        {QStringLiteral("privateMessages"), QJsonObject{{QStringLiteral("whoCanSend"), whoCanSend}}},
        {QStringLiteral("advanced"), advancedOut},
    };
    return settings;
}

QString RoomSettings::title() const {
    // Reads straight from the record, so a missing title reads as an empty string.
    return m_record.value(QStringLiteral("roomTitle")).toString();
}

void RoomSettings::setTitle(const QString& title) {
    // Changes only the title and applies no length check, leaving the rest of the record as it is.
    m_record.insert(QStringLiteral("roomTitle"), title);
}

QString RoomSettings::whoCanSendPrivate() const {
    // Gives an empty string if privateMessages or whoCanSend is missing.
    return m_record.value(QStringLiteral("privateMessages"))
        .toObject()
        .value(QStringLiteral("whoCanSend"))
        .toString();
}

Result<VoiceSettings> VoiceSettings::fromJson(const QJsonObject& object) {
    JsonCheck check(object);
    VoiceSettings settings;
    // Each limit may be null, or otherwise an integer from 0 to 1000.
    settings.maxSpeakers = check.nullableInteger(QStringLiteral("maxSpeakers"), 0, 1000);
    settings.micMode =
        check.oneOf(QStringLiteral("micMode"), {QStringLiteral("FREE"), QStringLiteral("HAND_RAISE")});
    settings.maxCameras = check.nullableInteger(QStringLiteral("maxCameras"), 0, 1000);
    // Both access levels take a value from accessLevels(), with EVERYONE passed as the fallback.
    settings.whoCanSpeak =
        check.oneOf(QStringLiteral("whoCanSpeak"), accessLevels(), QStringLiteral("EVERYONE"));
    settings.whoCanSendCamera =
        check.oneOf(QStringLiteral("whoCanSendCamera"), accessLevels(), QStringLiteral("EVERYONE"));
    settings.imageQuality = check.oneOf(
        QStringLiteral("imageQuality"),
        {QStringLiteral("LOW"), QStringLiteral("MEDIUM"), QStringLiteral("HIGH")}, QStringLiteral("MEDIUM"));
    // An absent key is allowed and yields no limits, since toArray on an undefined value is empty.
    // Any other non-array is an error.
    const QJsonValue limits = object.value(QStringLiteral("speakingTimeLimits"));
    if (!limits.isUndefined() && !limits.isArray()) {
        check.problem(QStringLiteral("speakingTimeLimits"), QStringLiteral("Must be a list"));
    } else {
        const QJsonArray entries = limits.toArray();
        // Only the first ten entries are read, and more than ten still fails the record below. For
        // example, with 12 entries, indexes 0 to 9 are read and then the length problem is
        // reported.
        for (qsizetype i = 0; i < entries.size() && i < 10; ++i) {
            // Each entry's check is labelled with its index, such as speakingTimeLimits.3.
            // toObject on a non-object gives an empty object, so a non-object entry is still
            // checked.
            JsonCheck entry(entries[i].toObject(), QStringLiteral("speakingTimeLimits.%1").arg(i));
            if (!entries[i].isObject())
                check.problem(QStringLiteral("speakingTimeLimits.%1").arg(i),
                              QStringLiteral("Must be an object"));
            const QString rank =
                entry.oneOf(QStringLiteral("rank"),
                            {QStringLiteral("ROOT"), QStringLiteral("MASTER"), QStringLiteral("SUPER_ADMIN"),
                             QStringLiteral("ADMIN"), QStringLiteral("MEMBER")});
            const int seconds = entry.integer(QStringLiteral("seconds"), 0, 86400);
            check.merge(entry);
            // An entry is appended only when it is an object and its check passed. parseRank then
            // receives one of the five names above, all of which it knows.
            if (entry.ok() && entries[i].isObject())
                settings.speakingTimeLimits.append(SpeakingLimit{*parseRank(rank), seconds});
        }
        // Tested after the loop, so any excess adds a single problem.
        if (entries.size() > 10)
            check.problem(QStringLiteral("speakingTimeLimits"),
                          QStringLiteral("Must have at most 10 entries"));
    }
    if (!check.ok())
        return std::unexpected(check.error());
    return settings;
}

QJsonObject VoiceSettings::toJson() const {
    // Limits are written back in input order, with each rank given as its wire name.
    QJsonArray limits;
    for (const SpeakingLimit& limit : speakingTimeLimits)
        limits.append(QJsonObject{{QStringLiteral("rank"), wireName(limit.rank)},
                                  {QStringLiteral("seconds"), limit.seconds}});
    return QJsonObject{{QStringLiteral("maxSpeakers"), intOrNull(maxSpeakers)},
                       {QStringLiteral("micMode"), micMode},
                       {QStringLiteral("maxCameras"), intOrNull(maxCameras)},
                       {QStringLiteral("whoCanSpeak"), whoCanSpeak},
                       {QStringLiteral("whoCanSendCamera"), whoCanSendCamera},
                       {QStringLiteral("imageQuality"), imageQuality},
                       {QStringLiteral("speakingTimeLimits"), limits}};
}

Result<LockSettings> LockSettings::fromJson(const QJsonObject& object) {
    JsonCheck check(object);
    LockSettings lock;
    lock.locked = check.boolean(QStringLiteral("locked"));
    // The second mode, MEMBERS_AND_MODERATORS_ONLY, is not one of accessLevels(), so admits is not
    // applied to it directly. EVERYONE is passed as the fallback.
    lock.lockMode = check.oneOf(QStringLiteral("lockMode"),
                                {QStringLiteral("EVERYONE"), QStringLiteral("MEMBERS_AND_MODERATORS_ONLY")},
                                QStringLiteral("EVERYONE"));
    // The reason runs up to 300 characters. updateLock clears a reason that is only whitespace.
    lock.reason = check.nullableString(QStringLiteral("reason"), {.min = 0, .max = 300});
    // false is passed as the fallback for the gateway flag.
    lock.entryGatewayEnabled = check.boolean(QStringLiteral("entryGatewayEnabled"), false);
    if (!check.ok())
        return std::unexpected(check.error());
    return lock;
}

QJsonObject LockSettings::toJson() const {
    // An unset reason is written as null.
    return QJsonObject{{QStringLiteral("locked"), locked},
                       {QStringLiteral("lockMode"), lockMode},
                       {QStringLiteral("reason"), textOrNull(reason)},
                       {QStringLiteral("entryGatewayEnabled"), entryGatewayEnabled}};
}

} // namespace tarnwick::devservice
