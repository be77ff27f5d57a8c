// SPDX-License-Identifier: MIT
#include "room/personal/PersonalSettings.h"

#include <QJsonArray>
#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick {
namespace {

// read and wireName share this table, so the words written are the words accepted.
constexpr std::array<std::pair<QStringView, CameraPolicy>, 3> kPolicies{{
    {u"ask", CameraPolicy::Ask},
    {u"acceptAll", CameraPolicy::AcceptAll},
    {u"rejectAll", CameraPolicy::RejectAll},
}};

constexpr std::array<std::pair<QStringView, Alert>, 9> kAlerts{{
    {u"join", Alert::Join},
    {u"leave", Alert::Leave},
    {u"mention", Alert::Mention},
    {u"broadcast", Alert::Broadcast},
    {u"muted", Alert::Muted},
    {u"handRaised", Alert::HandRaised},
    {u"micGranted", Alert::MicGranted},
    {u"micRevoked", Alert::MicRevoked},
    {u"knock", Alert::Knock},
}};

// Only a JSON boolean counts. A missing key or any other type gives none, and the patch then
// leaves the field alone.
std::optional<bool> readFlag(const QJsonObject& json, QStringView key) {
    const QJsonValue value = json.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

// Non-numbers and non-finite doubles give none.
std::optional<double> readNumber(const QJsonObject& json, QStringView key) {
    const QJsonValue value = json.value(key);
    return value.isDouble() && std::isfinite(value.toDouble()) ? std::optional(value.toDouble())
                                                               : std::nullopt;
}

// An empty string is a value and does overwrite the field.
std::optional<QString> readText(const QJsonObject& json, QStringView key) {
    const QJsonValue value = json.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Missing style fields fall back to TextStyle's own defaults, not to the current style. For
// example, {"bold": true} on apply also resets the colour and size. The size is not limited here;
// sendSize limits it when sending.
std::optional<TextStyle> readTextStyle(const QJsonObject& json) {
    const QJsonValue value = json.value(u"textStyle");
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject style = value.toObject();
    TextStyle out;
    out.bold = readFlag(style, u"bold").value_or(out.bold);
    out.color = readText(style, u"color").value_or(out.color);
    out.size = readNumber(style, u"size").value_or(out.size);
    return out;
}

// A non-string or an unknown word gives none.
std::optional<CameraPolicy> readPolicy(const QJsonObject& json) {
    const QJsonValue value = json.value(u"cameraPolicy");
    for (const auto& [word, policy] : kPolicies) {
        if (value.isString() && value.toString() == word)
            return policy;
    }
    return std::nullopt;
}

// An empty array is a valid, empty list and replaces the saved messages.
std::optional<QStringList> readMessages(const QJsonObject& json) {
    const QJsonValue value = json.value(u"savedMessages");
    if (!value.isArray())
        return std::nullopt;
    QStringList messages;
    for (const QJsonValue& message : value.toArray()) {
        // One stray element makes the list untrustworthy as a whole.
        if (!message.isString())
            return std::nullopt;
        messages.append(message.toString());
    }
    return messages;
}

// For example, 150 becomes 100 and -5 becomes 0.
double volume(double value) {
    return std::clamp(value, 0.0, 100.0);
}

// Only present values overwrite the field.
template <class T> void take(T& field, const std::optional<T>& value) {
    if (value)
        field = *value;
}

} // namespace

// This is the reverse lookup in the same table that readPolicy uses.
QString wireName(CameraPolicy policy) {
    return std::ranges::find(kPolicies, policy, &std::pair<QStringView, CameraPolicy>::second)
        ->first.toString();
}

// For example, 12.5 gives 13, 12.4 gives 12, 30 gives 24, 3 gives 10, and NaN gives
// kTextSizeNormal.
int sendSize(double size) {
    if (!std::isfinite(size))
        return kTextSizeNormal;
    // Halves round up, as the composer's sizes always did.
    return static_cast<int>(std::clamp(std::floor(size + 0.5), 10.0, 24.0));
}

// Every field is written under the key that PersonalSettingsPatch::read looks for, with the camera
// policy as its table word.
QJsonObject PersonalSettings::toJson() const {
    return QJsonObject{
        {QStringLiteral("rejectPrivateMessages"), rejectPrivateMessages},
        {QStringLiteral("muteSoundAlerts"), muteSoundAlerts},
        {QStringLiteral("muteAlertsWhileTalking"), muteAlertsWhileTalking},
        {QStringLiteral("muteRoomAlerts"), muteRoomAlerts},
        {QStringLiteral("muteModeratorAlerts"), muteModeratorAlerts},
        {QStringLiteral("disableAutoTextStop"), disableAutoTextStop},
        {QStringLiteral("speakerVolume"), speakerVolume},
        {QStringLiteral("micVolume"), micVolume},
        {QStringLiteral("micBoost"), micBoost},
        {QStringLiteral("micDeviceId"), micDeviceId},
        {QStringLiteral("speakerDeviceId"), speakerDeviceId},
        {QStringLiteral("cameraDeviceId"), cameraDeviceId},
        {QStringLiteral("textStyle"), QJsonObject{{QStringLiteral("bold"), textStyle.bold},
                                                  {QStringLiteral("color"), textStyle.color},
                                                  {QStringLiteral("size"), textStyle.size}}},
        {QStringLiteral("cameraPolicy"), wireName(cameraPolicy)},
        {QStringLiteral("savedMessages"), QJsonArray::fromStringList(savedMessages)},
    };
}

// Each field is none when missing or of the wrong type, so a partial object patches only what it
// carries.
PersonalSettingsPatch PersonalSettingsPatch::read(const QJsonObject& json) {
    return PersonalSettingsPatch{
        .rejectPrivateMessages = readFlag(json, u"rejectPrivateMessages"),
        .muteSoundAlerts = readFlag(json, u"muteSoundAlerts"),
        .muteAlertsWhileTalking = readFlag(json, u"muteAlertsWhileTalking"),
        .muteRoomAlerts = readFlag(json, u"muteRoomAlerts"),
        .muteModeratorAlerts = readFlag(json, u"muteModeratorAlerts"),
        .disableAutoTextStop = readFlag(json, u"disableAutoTextStop"),
        .speakerVolume = readNumber(json, u"speakerVolume"),
        .micVolume = readNumber(json, u"micVolume"),
        .micBoost = readNumber(json, u"micBoost"),
        .micDeviceId = readText(json, u"micDeviceId"),
        .speakerDeviceId = readText(json, u"speakerDeviceId"),
        .cameraDeviceId = readText(json, u"cameraDeviceId"),
        .textStyle = readTextStyle(json),
        .cameraPolicy = readPolicy(json),
        .savedMessages = readMessages(json),
    };
}

// The volumes are clamped after the patch is taken, so a value already stored out of range is
// brought into 0 to 100 as well. For example, a patched micBoost of 250 becomes 100.
PersonalSettings PersonalSettingsPatch::applyTo(PersonalSettings settings) const {
    take(settings.rejectPrivateMessages, rejectPrivateMessages);
    take(settings.muteSoundAlerts, muteSoundAlerts);
    take(settings.muteAlertsWhileTalking, muteAlertsWhileTalking);
    take(settings.muteRoomAlerts, muteRoomAlerts);
    take(settings.muteModeratorAlerts, muteModeratorAlerts);
    take(settings.disableAutoTextStop, disableAutoTextStop);
    take(settings.speakerVolume, speakerVolume);
    take(settings.micVolume, micVolume);
    take(settings.micBoost, micBoost);
    take(settings.micDeviceId, micDeviceId);
    take(settings.speakerDeviceId, speakerDeviceId);
    take(settings.cameraDeviceId, cameraDeviceId);
    take(settings.textStyle, textStyle);
    take(settings.cameraPolicy, cameraPolicy);
    take(settings.savedMessages, savedMessages);
    settings.speakerVolume = volume(settings.speakerVolume);
    settings.micVolume = volume(settings.micVolume);
    settings.micBoost = volume(settings.micBoost);
    return settings;
}

// Join, Leave and Mention belong to the room group. Every other alert, and any value outside the
// enum, falls through to the moderator group.
AlertGroup alertGroup(Alert alert) {
    switch (alert) {
    case Alert::Join:
    case Alert::Leave:
    case Alert::Mention:
        return AlertGroup::Room;
    case Alert::Broadcast:
    case Alert::Muted:
    case Alert::HandRaised:
    case Alert::MicGranted:
    case Alert::MicRevoked:
    case Alert::Knock:
        break;
    }
    return AlertGroup::Moderator;
}

// This is a lookup of the alert's word in kAlerts.
QString alertName(Alert alert) {
    return std::ranges::find(kAlerts, alert, &std::pair<QStringView, Alert>::second)->first.toString();
}

// The checks run in this order: the global mute first, then the talking mute (only while the
// microphone is on), then the group mutes. For example, with room alerts muted, a Knock is still
// allowed, because it is a moderator alert.
bool alertAllowed(const PersonalSettings& settings, Alert alert, bool micOn) {
    if (settings.muteSoundAlerts)
        return false;
    if (settings.muteAlertsWhileTalking && micOn)
        return false;
    const AlertGroup group = alertGroup(alert);
    if (settings.muteRoomAlerts && group == AlertGroup::Room)
        return false;
    return !(settings.muteModeratorAlerts && group == AlertGroup::Moderator);
}

// The speaker volume is capped at 100 and scaled to at most 0.3. For example, 50 gives 0.15, and
// both 100 and 150 give 0.3; 0 or below gives 0.
double alertGain(const PersonalSettings& settings) {
    if (settings.speakerVolume <= 0)
        return 0;
    return std::min(100.0, settings.speakerVolume) / 100 * 0.3;
}

} // namespace tarnwick
