// SPDX-License-Identifier: MIT
#include "foundation/account/AccountRecords.h"

#include <QRegularExpression>
#include <array>

namespace tarnwick {
namespace {

// Upper-case wire names, read by enumeration for the presence field in decodeAccountUser.
constexpr std::array<std::pair<QStringView, AccountPresence>, 3> presenceNames{{
    {u"ONLINE", AccountPresence::Online},
    {u"IDLE", AccountPresence::Idle},
    {u"OFFLINE", AccountPresence::Offline},
}};

// Upper-case wire names, read by asEnum for each element of the roles list.
constexpr std::array<std::pair<QStringView, AccountRole>, 3> roleNames{{
    {u"USER", AccountRole::User},
    {u"MODERATOR", AccountRole::Moderator},
    {u"ADMIN", AccountRole::Admin},
}};

// Reads a form the way an answer is read, so form problems carry the same field paths.
template <class F> std::optional<SchemaFailure> problemsOf(const QJsonObject& form, F&& rules) {
    // The lambda's true is only a placeholder value. All that matters is whether decoding failed,
    // and if it did, its SchemaFailure is returned.
    const auto checked = decodeJson(form, [&rules](const JsonReader& reader) {
        rules(reader);
        return true;
    });
    return checked ? std::nullopt : std::optional<SchemaFailure>(checked.error());
}

} // namespace

// Only id has a length rule, and it must not be empty. avatarUrl, email and bio may be absent.
// createdAt must read as date text but is kept as the string sent.
AccountUser decodeAccountUser(const JsonReader& r) {
    return AccountUser{
        .id = r.text(u"id", {.minLength = 1}),
        .username = r.text(u"username"),
        .displayName = r.text(u"displayName"),
        .avatarUrl = r.optionalText(u"avatarUrl"),
        .presence = r.enumeration<AccountPresence>(u"presence", presenceNames),
        .email = r.optionalText(u"email"),
        .bio = r.optionalText(u"bio"),
        .roles = r.list(u"roles", [](const JsonReader& role) { return role.asEnum<AccountRole>(roleNames); }),
        .createdAt = r.at(u"createdAt").asDateText(),
    };
}

// Both tokens must be non-empty and expiresIn at least 1, so the expiry that storeTokens computes
// always lies after the current time.
AccountTokens decodeAccountTokens(const JsonReader& r) {
    return AccountTokens{
        .accessToken = r.text(u"accessToken", {.minLength = 1}),
        .refreshToken = r.text(u"refreshToken", {.minLength = 1}),
        .expiresIn = r.integer(u"expiresIn", {.min = 1}),
    };
}

// Both nested objects are required and are read with the two decoders above.
SignInAnswer decodeSignInAnswer(const JsonReader& r) {
    return SignInAnswer{.user = r.object(u"user", decodeAccountUser),
                        .tokens = r.object(u"tokens", decodeAccountTokens)};
}

// validate reads this same object, so renaming a key here changes the field that the login rules
// check.
QJsonObject LoginForm::toJson() const {
    return {{"identifier", identifier}, {"password", password}, {"rememberMe", rememberMe}};
}

QJsonObject RegistrationForm::toJson() const {
    return {{"email", email}, {"username", username}, {"password", password}};
}

// Only emptiness is checked, so a one-character password passes here.
std::optional<SchemaFailure> validate(const LoginForm& form) {
    return problemsOf(form.toJson(), [](const JsonReader& r) {
        r.text(u"identifier", {.minLength = 1, .tooShort = QStringLiteral("Enter your email or username")});
        r.text(u"password", {.minLength = 1, .tooShort = QStringLiteral("Enter your password")});
    });
}

std::optional<SchemaFailure> validate(const RegistrationForm& form) {
    static const QRegularExpression emailShape(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
    static const QRegularExpression usernameLetters(QStringLiteral(R"(^[A-Za-z0-9_.]*$)"));
    return problemsOf(form.toJson(), [](const JsonReader& r) {
        const JsonReader email = r.at(u"email");
        // The 254-unit cap is applied first, and then the shape check adds its own message.
        email.check(emailShape.match(email.asText({.maxLength = 254})).hasMatch(),
                    QStringLiteral("Enter a valid email address"));
        const JsonReader username = r.at(u"username");
        // The pattern also accepts an empty name, but minLength 3 rejects that before the pattern
        // is tried.
        const QString name =
            username.asText({.minLength = 3,
                             .maxLength = 24,
                             .tooShort = QStringLiteral("Usernames are at least 3 characters"),
                             .tooLong = QStringLiteral("Usernames are at most 24 characters")});
        username.check(usernameLetters.match(name).hasMatch(),
                       QStringLiteral("Use letters, numbers, underscores and dots only"));
        // Passwords must be 8 to 128 characters; there is no rule on which characters they
        // contain.
        r.text(u"password", {.minLength = 8,
                             .maxLength = 128,
                             .tooShort = QStringLiteral("Use at least 8 characters"),
                             .tooLong = QStringLiteral("That password is too long")});
    });
}

} // namespace tarnwick
