// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "room/settings/RoomSettings.h"

#include <QJsonObject>
#include <QList>
#include <optional>

namespace tarnwick {

/// How a mic place is had: taken while one is free, or handed out by staff to raised hands.
enum class MicMode { Free, HandRaise };
enum class ImageQuality { Low, Medium, High };

EnumNames<MicMode> micModeNames();
EnumNames<ImageQuality> imageQualityNames();
QString wireName(MicMode mode);
QString wireName(ImageQuality quality);

/// Talking time per turn for one rank; 0 means no limit.
struct SpeakingTimeLimit {
    AccountRank rank = AccountRank::Member;
    int seconds = 0;

    friend bool operator==(const SpeakingTimeLimit&, const SpeakingTimeLimit&) = default;
};

/// The room's voice rules, as GET /rooms/{roomId}/voice/settings answers them.
struct VoiceSettings {
    /// None: no limit.
    std::optional<int> maxSpeakers;
    MicMode micMode = MicMode::Free;
    /// None: no limit.
    std::optional<int> maxCameras;
    AccessLevel whoCanSpeak = AccessLevel::Everyone;
    AccessLevel whoCanSendCamera = AccessLevel::Everyone;
    ImageQuality imageQuality = ImageQuality::Medium;
    QList<SpeakingTimeLimit> speakingTimeLimits;

    static VoiceSettings read(const JsonReader& reader);
    static Decoded<VoiceSettings> decode(const QJsonValue& json);
    QJsonObject toJson() const;

    friend bool operator==(const VoiceSettings&, const VoiceSettings&) = default;
};

/// A limit that is a whole number from 0, or null for none; a missing key does not fit.
std::optional<int> readLimit(const JsonReader& record, QStringView key);

} // namespace tarnwick
