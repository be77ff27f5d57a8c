// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/native/JoinCredentials.h"
#include "foundation/room/RoomRecords.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <optional>

namespace tarnwick {

class JsonReader;

/// How the user chooses to enter, as the join window offers it.
enum class JoinChoice { Guest, Member, Registered };

/// "guest", "member" or "registered": the saved accounts' form.
QString choiceName(JoinChoice choice);
std::optional<JoinChoice> parseChoice(QStringView name);
/// The join request's mode: GUEST, MEMBER or ROOT.
JoinMode requestMode(JoinChoice choice);
/// The vault's mode; guests keep no passwords.
std::optional<JoinCredentialMode> credentialMode(JoinChoice choice);

/// Limits of the join form, in UTF-16 code units.
inline constexpr int kNameMinLength = 2;
inline constexpr int kNameMaxLength = 30;
inline constexpr int kNameInputLength = 60;
inline constexpr int kPasswordInputLength = 256;

/// The field an error concerns, so the view can mark it.
enum class JoinField { None, Name, Password, RoomPassword };

/// A failed check: the text's translation key with its values, and the field to mark.
struct JoinProblem {
    JoinField field = JoinField::None;
    QString key;
    QVariantMap params = {};

    friend bool operator==(const JoinProblem&, const JoinProblem&) = default;
};

/// Control characters, zero-width and direction marks, invisible operators and the byte-order
/// mark: names that would look like someone else's, or like nothing.
bool hasForbiddenNameCharacter(QStringView name);

/// The checks made on Join, in their order; none when the form may be sent.
std::optional<JoinProblem> validateJoin(JoinChoice choice, QStringView name, QStringView password,
                                        QStringView roomPassword);

/// The body of the join request.
struct JoinRequest {
    JoinChoice choice = JoinChoice::Guest;
    QString username; ///< trimmed
    QString password;
    QString roomPassword;
    QString deviceId;
    QString knockId; ///< new for every press of Join; the same when an accepted knock re-sends

    QJsonObject toJson() const;
    friend bool operator==(const JoinRequest&, const JoinRequest&) = default;
};

/// What the service says of a knock; any other value counts as gone.
enum class KnockStatus { Pending, Accepted, Rejected, Gone };
KnockStatus readKnockStatus(const JsonReader& reader);

} // namespace tarnwick
