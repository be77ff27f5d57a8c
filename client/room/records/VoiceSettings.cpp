// SPDX-License-Identifier: MIT
#include "room/records/VoiceSettings.h"

#include <QJsonArray>
#include <array>

namespace tarnwick {
namespace {

constexpr std::array<std::pair<QStringView, MicMode>, 2> kMicModes{{
    {u"FREE", MicMode::Free},
    {u"HAND_RAISE", MicMode::HandRaise},
}};

constexpr std::array<std::pair<QStringView, ImageQuality>, 3> kQualities{{
    {u"LOW", ImageQuality::Low},
    {u"MEDIUM", ImageQuality::Medium},
    {u"HIGH", ImageQuality::High},
}};

// Linear search of the name table; a value that has no row yields an empty string.
template <class E> QString nameOf(EnumNames<E> names, E value) {
    for (const auto& [name, v] : names) {
        if (v == value)
            return name.toString();
    }
    return {};
}

// An absent key reads as the default; anything present must be one of the words.
template <class E> E enumOr(const JsonReader& record, QStringView key, EnumNames<E> names, E fallback) {
    const JsonReader field = record.at(key);
    return field.isPresent() ? field.asEnum(names) : fallback;
}

// An unset limit goes out as JSON null, which readLimit reads back as no limit.
QJsonValue limitJson(std::optional<int> limit) {
    return limit ? QJsonValue(*limit) : QJsonValue(QJsonValue::Null);
}

} // namespace

EnumNames<MicMode> micModeNames() {
    return kMicModes;
}
EnumNames<ImageQuality> imageQualityNames() {
    return kQualities;
}
QString wireName(MicMode mode) {
    return nameOf(micModeNames(), mode);
}
QString wireName(ImageQuality quality) {
    return nameOf(imageQualityNames(), quality);
}

// Only a present JSON null means no limit; anything else, absence included, goes through asInteger
// with bounds 0 to INT_MAX, and those bounds make the cast to int lossless.
std::optional<int> readLimit(const JsonReader& record, QStringView key) {
    const JsonReader field = record.at(key);
    if (field.isPresent() && field.node().isNull())
        return std::nullopt;
    return static_cast<int>(field.asInteger({.min = 0, .max = std::numeric_limits<int>::max()}));
}

VoiceSettings VoiceSettings::read(const JsonReader& r) {
    // micMode is read with r.enumeration and has no fallback here, unlike the enumOr fields:
    // whoCanSpeak and whoCanSendCamera fall back to Everyone and imageQuality to Medium when their
    // keys are absent.
    VoiceSettings settings{
        .maxSpeakers = readLimit(r, u"maxSpeakers"),
        .micMode = r.enumeration(u"micMode", micModeNames()),
        .maxCameras = readLimit(r, u"maxCameras"),
        .whoCanSpeak = enumOr(r, u"whoCanSpeak", accessLevelNames(), AccessLevel::Everyone),
        .whoCanSendCamera = enumOr(r, u"whoCanSendCamera", accessLevelNames(), AccessLevel::Everyone),
        .imageQuality = enumOr(r, u"imageQuality", imageQualityNames(), ImageQuality::Medium),
        .speakingTimeLimits = {},
    };
    // The list is read only when its key exists, so an absent key leaves speakingTimeLimits empty;
    // each item needs a rank word and seconds from 0 to INT_MAX.
    if (r.at(u"speakingTimeLimits").isPresent()) {
        settings.speakingTimeLimits = r.list(u"speakingTimeLimits", [](const JsonReader& limit) {
            return SpeakingTimeLimit{
                .rank = limit.enumeration(u"rank", accountRankNames()),
                .seconds = static_cast<int>(
                    limit.integer(u"seconds", {.min = 0, .max = std::numeric_limits<int>::max()})),
            };
        });
    }
    return settings;
}

Decoded<VoiceSettings> VoiceSettings::decode(const QJsonValue& json) {
    return decodeJson(json, &VoiceSettings::read);
}

QJsonObject VoiceSettings::toJson() const {
    // Limits are written in stored order with the same rank words that read accepts, so toJson
    // output decodes back to an equal value.
    QJsonArray limits;
    for (const SpeakingTimeLimit& limit : speakingTimeLimits)
        limits.append(QJsonObject{{QStringLiteral("rank"), wireName(limit.rank)},
                                  {QStringLiteral("seconds"), limit.seconds}});
    return QJsonObject{
        {QStringLiteral("maxSpeakers"), limitJson(maxSpeakers)},
        {QStringLiteral("micMode"), wireName(micMode)},
        {QStringLiteral("maxCameras"), limitJson(maxCameras)},
        {QStringLiteral("whoCanSpeak"), wireName(whoCanSpeak)},
        {QStringLiteral("whoCanSendCamera"), wireName(whoCanSendCamera)},
        {QStringLiteral("imageQuality"), wireName(imageQuality)},
        {QStringLiteral("speakingTimeLimits"), limits},
    };
}

} // namespace tarnwick
