// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"
#include "foundation/json/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

namespace tarnwick {

class JsonReader;

/// How the user joined a room.
enum class JoinMode { Guest, Member, Root, Staff };
/// A room account's rank; guests and staff have none.
enum class AccountRank { Root, Master, SuperAdmin, Admin, Member };

QString wireName(JoinMode mode);
QString wireName(AccountRank rank);

template <class T> using Decoded = std::expected<T, SchemaFailure>;

/// The wire words of join modes and account ranks, for decoders of records that carry them.
EnumNames<JoinMode> joinModeNames();
EnumNames<AccountRank> accountRankNames();
/// The `rank` key of a record: an account rank, or none when absent or null.
std::optional<AccountRank> readAccountRank(const JsonReader& record);

/// The joined user as the join answer names them.
struct RoomIdentity {
    QString id;
    QString name;
    JoinMode mode = JoinMode::Guest;
    std::optional<AccountRank> rank;
    bool isMasterGirl = false;

    /// Reads an identity where it sits in a larger record (a join answer, a chat line's sender).
    static RoomIdentity read(const JsonReader& reader);

    friend bool operator==(const RoomIdentity&, const RoomIdentity&) = default;
};

/// The answer of a successful join: the room session the main window hands to the room window.
struct JoinResponse {
    QString sessionToken;
    qint64 expiresAt = 0; ///< epoch milliseconds
    QString roomId;
    QString roomTitle;
    RoomIdentity identity;

    static Decoded<JoinResponse> decode(const QJsonObject& json);
    /// The same, as one record of a larger answer (the HTTP client's decoders take readers).
    static JoinResponse read(const JsonReader& reader);
    QJsonObject toJson() const;

    friend bool operator==(const JoinResponse&, const JoinResponse&) = default;
};

/// A copy of a room session that a window lends to the windows it owns.
struct SessionHandoff {
    QString roomId;
    QString roomName;
    QString meId;
    QString meName;
    JoinMode mode = JoinMode::Guest;
    std::optional<AccountRank> rank;
    bool isMasterGirl = false;
    int avatarIndex = 0;
    QString sessionToken;
    std::optional<qint64> expiresAt; ///< epoch milliseconds; none when the session does not expire

    /// Reads the hand-over fields of a message; other fields of the object are left alone.
    static Decoded<SessionHandoff> decode(const QJsonObject& json);
    /// The hand-over fields; a reply adds its own extension beside them.
    QJsonObject toJson() const;

    friend bool operator==(const SessionHandoff&, const SessionHandoff&) = default;
};

} // namespace tarnwick
