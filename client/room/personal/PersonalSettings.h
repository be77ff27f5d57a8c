// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarnwick {

/// What happens when someone asks to watch the user's camera.
enum class CameraPolicy { Ask, AcceptAll, RejectAll };
/// "ask", "acceptAll", "rejectAll"
QString wireName(CameraPolicy policy);

/// Text sizes the user can pick for the lines they send, in pixels.
inline constexpr int kTextSizeLarger = 17;
inline constexpr int kTextSizeNormal = 14;
inline constexpr int kTextSizeSmaller = 12;
/// The size a line is sent with: the nearest whole size, between 10 and 24.
int sendSize(double size);

/// The style of the lines the user sends; an empty colour means the theme's text colour.
struct TextStyle {
    bool bold = true;
    QString color;
    double size = kTextSizeNormal;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// The user's own preferences, one record for the whole program, kept on this computer.
struct PersonalSettings {
    bool rejectPrivateMessages = false;
    bool muteSoundAlerts = false;
    bool muteAlertsWhileTalking = false;
    bool muteRoomAlerts = false;
    bool muteModeratorAlerts = false;
    bool disableAutoTextStop = false;
    double speakerVolume = 90; ///< 0 to 100
    double micVolume = 60;     ///< 0 to 100
    double micBoost = 10;      ///< 0 to 100
    QString micDeviceId = QStringLiteral("default");
    QString speakerDeviceId = QStringLiteral("default");
    QString cameraDeviceId = QStringLiteral("default");
    TextStyle textStyle;
    CameraPolicy cameraPolicy = CameraPolicy::Ask;
    QStringList savedMessages;

    QJsonObject toJson() const;

    friend bool operator==(const PersonalSettings&, const PersonalSettings&) = default;
};

/// Some fields of the record: those given replace the record's, the others stay.
struct PersonalSettingsPatch {
    std::optional<bool> rejectPrivateMessages = std::nullopt;
    std::optional<bool> muteSoundAlerts = std::nullopt;
    std::optional<bool> muteAlertsWhileTalking = std::nullopt;
    std::optional<bool> muteRoomAlerts = std::nullopt;
    std::optional<bool> muteModeratorAlerts = std::nullopt;
    std::optional<bool> disableAutoTextStop = std::nullopt;
    std::optional<double> speakerVolume = std::nullopt;
    std::optional<double> micVolume = std::nullopt;
    std::optional<double> micBoost = std::nullopt;
    std::optional<QString> micDeviceId = std::nullopt;
    std::optional<QString> speakerDeviceId = std::nullopt;
    std::optional<QString> cameraDeviceId = std::nullopt;
    std::optional<TextStyle> textStyle = std::nullopt;
    std::optional<CameraPolicy> cameraPolicy = std::nullopt;
    std::optional<QStringList> savedMessages = std::nullopt;

    /// The fields of a stored or received record that are there and fit; the rest are left out.
    /// A text style takes each of its own fields that fits, over the default style.
    static PersonalSettingsPatch read(const QJsonObject& json);
    /// The record with these fields replaced; volumes are kept between 0 and 100.
    PersonalSettings applyTo(PersonalSettings settings) const;
};

/// The room's alert sounds, each in the room or the administration group.
enum class Alert { Join, Leave, Mention, Broadcast, Muted, HandRaised, MicGranted, MicRevoked, Knock };
enum class AlertGroup { Room, Moderator };
AlertGroup alertGroup(Alert alert);
/// "join", "handRaised" …
QString alertName(Alert alert);
/// Whether the user's switches let the alert sound: all off, off while the microphone is on, or
/// the alert's group off.
bool alertAllowed(const PersonalSettings& settings, Alert alert, bool micOn);
/// The overall loudness of alerts, 0 to 0.3; 0 (silent) at speaker volume 0 or less.
double alertGain(const PersonalSettings& settings);

} // namespace tarnwick
