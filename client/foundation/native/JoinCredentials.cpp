// SPDX-License-Identifier: MIT
#include "foundation/native/JoinCredentials.h"

#include "foundation/native/NativeCalls.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <variant>

namespace tarnwick {
namespace {

// Save and delete answer nothing; withFallback needs a value type for that.
using Nothing = std::monostate;

// Keeps a failure's error but drops a successful answer's value, so save and delete, whose answers
// mean nothing, can run through withFallback<Nothing>.
Result<Nothing> discardAnswer(Result<QJsonValue> answer) {
    if (!answer)
        return std::unexpected(std::move(answer.error()));
    return Nothing{};
}

// A missing field, null or number reads as an empty string, so a secret with only some fields
// still parses.
QString textOrEmpty(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

} // namespace

// The return after the switch covers a value outside the enum and answers "member".
QString joinCredentialModeName(JoinCredentialMode mode) {
    switch (mode) {
    case JoinCredentialMode::Member:
        return QStringLiteral("member");
    case JoinCredentialMode::Registered:
        return QStringLiteral("registered");
    }
    return QStringLiteral("member");
}

// Only the name is trimmed and lowered; the scope and mode go in as they are. Example: scope
// "all", Registered and name "  Alice " give "join:all:registered:alice".
QString joinCredentialKey(QStringView scope, JoinCredentialMode mode, QStringView name) {
    return QStringLiteral("join:") + scope.toString() + u':' + joinCredentialModeName(mode) + u':' +
           name.trimmed().toString().toLower();
}

// The result is a JSON object in compact form, so parseJoinCredentialSecret reads it back, for
// instance {"password":"p","roomPassword":""}.
QString joinCredentialSecret(const JoinCredential& credential) {
    const QJsonObject object{{QStringLiteral("password"), credential.password},
                             {QStringLiteral("roomPassword"), credential.roomPassword}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Invalid JSON and a document that is not an object (an array, for instance) give none; an empty
// object gives a credential with both fields empty.
std::optional<JoinCredential> parseJoinCredentialSecret(const QString& secret) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(secret.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    return JoinCredential{textOrEmpty(object.value(u"password")), textOrEmpty(object.value(u"roomPassword"))};
}

// Without a bridge, withFallback answers before the lambda runs, so nothing is logged; a failed
// command is logged by nativeAnswer and again by logFallback.
void saveJoinCredential(NativeBridge* bridge, const Translator& translator, QStringView scope,
                        JoinCredentialMode mode, QStringView name, const JoinCredential& credential) {
    const QJsonObject args{{QStringLiteral("key"), joinCredentialKey(scope, mode, name)},
                           {QStringLiteral("secret"), joinCredentialSecret(credential)}};
    withFallback<Nothing>(
        bridge,
        [&] {
            return discardAnswer(invokeNative(bridge, QStringLiteral("save_credential"), args, translator));
        },
        Nothing{});
}

std::optional<JoinCredential> loadJoinCredential(NativeBridge* bridge, const Translator& translator,
                                                 QStringView scope, JoinCredentialMode mode,
                                                 QStringView name) {
    const QJsonObject args{{QStringLiteral("key"), joinCredentialKey(scope, mode, name)}};
    // stored is none without a bridge or on failure; otherwise it holds the raw answer, which may
    // be JSON null when nothing is saved.
    const std::optional<QJsonValue> stored = withFallback<std::optional<QJsonValue>>(
        bridge,
        [&]() -> Result<std::optional<QJsonValue>> {
            auto answer = invokeNative(bridge, QStringLiteral("load_credential"), args, translator);
            if (!answer)
                return std::unexpected(std::move(answer.error()));
            return std::optional<QJsonValue>(std::move(*answer));
        },
        std::nullopt);
    // Both the fallback and a null or non-text answer end as none, so the caller cannot tell "not
    // saved" from "could not ask".
    return stored ? joinCredentialFromAnswer(*stored) : std::nullopt;
}

std::optional<JoinCredential> joinCredentialFromAnswer(const QJsonValue& answer) {
    // Null means nothing is saved; anything but text cannot be one of our secrets either.
    if (!answer.isString())
        return std::nullopt;
    return parseJoinCredentialSecret(answer.toString());
}

// The delete command's answer is dropped through discardAnswer, as for save.
void deleteJoinCredential(NativeBridge* bridge, const Translator& translator, QStringView scope,
                          JoinCredentialMode mode, QStringView name) {
    const QJsonObject args{{QStringLiteral("key"), joinCredentialKey(scope, mode, name)}};
    withFallback<Nothing>(
        bridge,
        [&] {
            return discardAnswer(invokeNative(bridge, QStringLiteral("delete_credential"), args, translator));
        },
        Nothing{});
}

} // namespace tarnwick
