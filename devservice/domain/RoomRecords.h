// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/Ranks.h"

#include <QJsonObject>
#include <QList>
#include <optional>

namespace tarnwick::devservice {

/// Who may do something in a room, from everyone down to nobody.
QStringList accessLevels();
/// Whether someone of this rank passes the access level; staff always do.
bool admits(const QString& accessLevel, DisplayRank rank);

/// The room's own settings record: title, welcome, design, smileys, private messages, switches.
/// Kept as its validated wire object, with accessors for what the service acts on.
class RoomSettings {
public:
    static RoomSettings defaults(const QString& title);
    /// Checks a whole record as sent by the settings editor.
    static Result<RoomSettings> fromJson(const QJsonObject& object);

    const QJsonObject& toJson() const { return m_record; }
    QString title() const;
    void setTitle(const QString& title);
    QString whoCanSendPrivate() const;

private:
    QJsonObject m_record;
};

/// A talking time per turn for one rank.
struct SpeakingLimit {
    Rank rank;
    int seconds;
};

/// The voice settings record: speaker and camera places, mic mode, who may talk or film.
struct VoiceSettings {
    std::optional<int> maxSpeakers;
    QString micMode = QStringLiteral("FREE");
    std::optional<int> maxCameras;
    QString whoCanSpeak = QStringLiteral("EVERYONE");
    QString whoCanSendCamera = QStringLiteral("EVERYONE");
    QString imageQuality = QStringLiteral("MEDIUM");
    QList<SpeakingLimit> speakingTimeLimits;

    static Result<VoiceSettings> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool handRaise() const { return micMode == QLatin1String("HAND_RAISE"); }
};

/// The lock record: whether the room is locked, for whom, and whether the entry gate is on.
struct LockSettings {
    bool locked = false;
    QString lockMode = QStringLiteral("EVERYONE");
    std::optional<QString> reason;
    bool entryGatewayEnabled = false;

    static Result<LockSettings> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool gateOn() const { return locked && entryGatewayEnabled; }
    bool membersOnly() const { return lockMode == QLatin1String("MEMBERS_AND_MODERATORS_ONLY"); }
};

} // namespace tarnwick::devservice
