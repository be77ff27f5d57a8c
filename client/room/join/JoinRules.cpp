// SPDX-License-Identifier: MIT
#include "room/join/JoinRules.h"

#include "foundation/json/JsonReader.h"

#include <array>

namespace tarnwick {
namespace {

// Inclusive bounds of UTF-16 code units, compared as plain numbers.
struct CodeRange {
    char16_t first;
    char16_t last;
};

constexpr std::array<CodeRange, 6> kForbidden{{
    {0x0000, 0x001F},
    {0x007F, 0x009F},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x2064},
    {0xFEFF, 0xFEFF},
}};

} // namespace

// Gives the saved-account spelling; parseChoice goes back through this function, so the two cannot
// drift apart.
QString choiceName(JoinChoice choice) {
    switch (choice) {
    case JoinChoice::Guest:
        return QStringLiteral("guest");
    case JoinChoice::Member:
        return QStringLiteral("member");
    case JoinChoice::Registered:
        return QStringLiteral("registered");
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer; it
    // reads as guest.
    return QStringLiteral("guest");
}

// Matches exactly and case-sensitively: "member" gives Member, while "Member" or " member" give no
// choice.
std::optional<JoinChoice> parseChoice(QStringView name) {
    for (const JoinChoice choice : {JoinChoice::Guest, JoinChoice::Member, JoinChoice::Registered}) {
        if (name == choiceName(choice))
            return choice;
    }
    return std::nullopt;
}

JoinMode requestMode(JoinChoice choice) {
    switch (choice) {
    case JoinChoice::Guest:
        return JoinMode::Guest;
    case JoinChoice::Member:
        return JoinMode::Member;
    case JoinChoice::Registered:
        // The registered choice goes out as the root mode.
        return JoinMode::Root;
    }
    return JoinMode::Guest;
}

std::optional<JoinCredentialMode> credentialMode(JoinChoice choice) {
    switch (choice) {
    case JoinChoice::Guest:
        return std::nullopt;
    case JoinChoice::Member:
        return JoinCredentialMode::Member;
    case JoinChoice::Registered:
        return JoinCredentialMode::Registered;
    }
    return std::nullopt;
}

// Each code unit is tested against every range; surrogate halves fall in none, so characters
// outside the basic plane always pass.
bool hasForbiddenNameCharacter(QStringView name) {
    // Every forbidden character is in the basic plane, so code units suffice.
    return std::ranges::any_of(name, [](QChar c) {
        return std::ranges::any_of(kForbidden,
                                   [u = c.unicode()](CodeRange r) { return u >= r.first && u <= r.last; });
    });
}

std::optional<JoinProblem> validateJoin(JoinChoice choice, QStringView name, QStringView password,
                                        QStringView roomPassword) {
    // Length and characters are judged on the trimmed name: "  a  " trims to "a", size 1 is below
    // kNameMinLength of 2, and the check fails with join.nameLength carrying min 2 and max 30.
    const QStringView trimmed = name.trimmed();
    if (trimmed.size() < kNameMinLength || trimmed.size() > kNameMaxLength) {
        return JoinProblem{
            JoinField::Name,
            QStringLiteral("join.nameLength"),
            {{QStringLiteral("min"), kNameMinLength}, {QStringLiteral("max"), kNameMaxLength}}};
    }
    if (hasForbiddenNameCharacter(trimmed))
        return JoinProblem{JoinField::Name, QStringLiteral("join.nameInvalidChars")};
    // Passwords are not trimmed, so a password of spaces passes; guests skip both password checks.
    if (choice == JoinChoice::Member && password.isEmpty())
        return JoinProblem{JoinField::Password, QStringLiteral("join.enterPassword")};
    // The room password is checked first here, so with both empty the room password field is the
    // one marked.
    if (choice == JoinChoice::Registered) {
        if (roomPassword.isEmpty())
            return JoinProblem{JoinField::RoomPassword, QStringLiteral("join.enterRoomPassword")};
        if (password.isEmpty())
            return JoinProblem{JoinField::Password, QStringLiteral("join.enterRootPassword")};
    }
    return std::nullopt;
}

QJsonObject JoinRequest::toJson() const {
    // Mode, name, device and knock id always go out; passwords only where the choice uses them, so
    // a member's filled-in room password is never sent.
    QJsonObject body{
        {QStringLiteral("mode"), wireName(requestMode(choice))},
        {QStringLiteral("username"), username},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("knockId"), knockId},
    };
    if (choice != JoinChoice::Guest)
        body.insert(QStringLiteral("password"), password);
    if (choice == JoinChoice::Registered)
        body.insert(QStringLiteral("roomPassword"), roomPassword);
    return body;
}

KnockStatus readKnockStatus(const JsonReader& reader) {
    const QString status = reader.text(u"status");
    // Compared exactly; lowercase or any unknown text counts as gone.
    if (status == u"PENDING")
        return KnockStatus::Pending;
    if (status == u"ACCEPTED")
        return KnockStatus::Accepted;
    if (status == u"REJECTED")
        return KnockStatus::Rejected;
    return KnockStatus::Gone;
}

} // namespace tarnwick
