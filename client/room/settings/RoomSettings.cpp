// SPDX-License-Identifier: MIT
#include "room/settings/RoomSettings.h"

namespace tarnwick {
namespace {

// This one table serves reading, through enumeration, and writing, through nameOf, so a wire name
// changed here changes both directions.
constexpr std::array<std::pair<QStringView, AccessLevel>, 4> kAccessLevels{{
    {u"EVERYONE", AccessLevel::Everyone},
    {u"MEMBERS_AND_MODERATORS", AccessLevel::MembersAndModerators},
    {u"MODERATORS_ONLY", AccessLevel::ModeratorsOnly},
    {u"DISABLED", AccessLevel::Disabled},
}};
constexpr std::array<std::pair<QStringView, ChatStyle>, 2> kChatStyles{{
    {u"CLASSIC", ChatStyle::Classic},
    {u"MODERN", ChatStyle::Modern},
}};

// The name is found by matching the enum value against each pair's second member, so every
// enumerator must have an entry in the table.
template <class E, std::size_t N>
QString nameOf(const std::array<std::pair<QStringView, E>, N>& names, E value) {
    return std::ranges::find(names, value, &std::pair<QStringView, E>::second)->first.toString();
}

// A text or null; an absent key reads as null too.
std::optional<QString> nullableText(const JsonReader& record, QStringView key) {
    return record.optionalText(key);
}

// Absent values are written as an explicit JSON null rather than left out, so toJson always emits
// every key.
QJsonValue nullable(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Each optional colour and the template stay raw text here; they are checked only when read
// through Background or ColorTemplate. The bounds given for mobileTheme are the range of int,
// matching the field it is cast into.
RoomDesign readDesign(const JsonReader& r) {
    return RoomDesign{
        .titleColor = nullableText(r, u"titleColor"),
        .backgroundColor = nullableText(r, u"backgroundColor"),
        .isBackgroundFlat = r.boolean(u"isBackgroundFlat"),
        .frameColor = nullableText(r, u"frameColor"),
        .selectionColor = nullableText(r, u"selectionColor"),
        .textColor = nullableText(r, u"textColor"),
        .colorTemplate = nullableText(r, u"colorTemplate"),
        .chatStyle = r.enumeration<ChatStyle>(u"chatStyle", kChatStyles),
        .mobileTheme = static_cast<int>(r.integer(u"mobileTheme", {.min = INT_MIN, .max = INT_MAX})),
    };
}

// All four flags are read with boolean; the struct's own defaults do not come into play here.
AdvancedRoomSettings readAdvanced(const JsonReader& r) {
    return AdvancedRoomSettings{
        .allowAddingMasterNames = r.boolean(u"allowAddingMasterNames"),
        .allowMastersToChangeSettings = r.boolean(u"allowMastersToChangeSettings"),
        .disableEntryIcons = r.boolean(u"disableEntryIcons"),
        .disableLinksInChat = r.boolean(u"disableLinksInChat"),
    };
}

} // namespace

QString wireName(AccessLevel level) {
    return nameOf(kAccessLevels, level);
}

// Hands out the same table that read and wireName use, so lists of choices built from it match the
// wire names.
EnumNames<AccessLevel> accessLevelNames() {
    return kAccessLevels;
}

// For example, ModeratorsOnly gives "roomManagement.accessLevels.MODERATORS_ONLY".
QString labelKey(AccessLevel level) {
    return QStringLiteral("roomManagement.accessLevels.") + wireName(level);
}

QString wireName(ChatStyle style) {
    return nameOf(kChatStyles, style);
}

// privateMessages is reached with at and only its whoCanSend is read, while design and advanced
// are each passed to their own reader through object.
RoomSettings RoomSettings::read(const JsonReader& r) {
    return RoomSettings{
        .roomTitle = r.text(u"roomTitle"),
        .welcomeMessage = nullableText(r, u"welcomeMessage"),
        .design = r.object(u"design", readDesign),
        .smileysEnabled = r.boolean(u"smileysEnabled"),
        .privateMessages =
            {.whoCanSend = r.at(u"privateMessages").enumeration<AccessLevel>(u"whoCanSend", kAccessLevels)},
        .advanced = r.object(u"advanced", readAdvanced),
    };
}

// Wraps read in decodeJson so that a record which does not fit comes back as an error value
// instead of a RoomSettings.
Decoded<RoomSettings> RoomSettings::decode(const QJsonValue& json) {
    return decodeJson(json, &RoomSettings::read);
}

// The keys mirror read one for one, so decoding this object gives back an equal record. Optional
// texts become null, and enums become their wire names.
QJsonObject RoomSettings::toJson() const {
    return QJsonObject{
        {QStringLiteral("roomTitle"), roomTitle},
        {QStringLiteral("welcomeMessage"), nullable(welcomeMessage)},
        {QStringLiteral("design"),
         QJsonObject{
             {QStringLiteral("titleColor"), nullable(design.titleColor)},
             {QStringLiteral("backgroundColor"), nullable(design.backgroundColor)},
             {QStringLiteral("isBackgroundFlat"), design.isBackgroundFlat},
             {QStringLiteral("frameColor"), nullable(design.frameColor)},
             {QStringLiteral("selectionColor"), nullable(design.selectionColor)},
             {QStringLiteral("textColor"), nullable(design.textColor)},
             {QStringLiteral("colorTemplate"), nullable(design.colorTemplate)},
             {QStringLiteral("chatStyle"), wireName(design.chatStyle)},
             {QStringLiteral("mobileTheme"), design.mobileTheme},
         }},
        {QStringLiteral("smileysEnabled"), smileysEnabled},
        {QStringLiteral("privateMessages"),
         QJsonObject{{QStringLiteral("whoCanSend"), wireName(privateMessages.whoCanSend)}}},
        {QStringLiteral("advanced"),
         QJsonObject{
             {QStringLiteral("allowAddingMasterNames"), advanced.allowAddingMasterNames},
             {QStringLiteral("allowMastersToChangeSettings"), advanced.allowMastersToChangeSettings},
             {QStringLiteral("disableEntryIcons"), advanced.disableEntryIcons},
             {QStringLiteral("disableLinksInChat"), advanced.disableLinksInChat},
         }},
    };
}

} // namespace tarnwick
