// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/native/NativeBridge.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace tarnwick {

class Translator;

/// The only scope join credentials are saved under: one entry per mode and name for all rooms.
inline constexpr QStringView kJoinCredentialScope = u"all";

/// The join modes that keep saved passwords; guests have none.
enum class JoinCredentialMode { Member, Registered };

/// "member" or "registered".
QString joinCredentialModeName(JoinCredentialMode mode);

/// The passwords saved for one join account.
struct JoinCredential {
    QString password;
    QString roomPassword; ///< empty except in registered mode

    friend bool operator==(const JoinCredential&, const JoinCredential&) = default;
};

/// "join:{scope}:{mode}:{name}" with the name trimmed and in lower case, so the same account typed
/// with other letter case or blanks reaches the same entry.
QString joinCredentialKey(QStringView scope, JoinCredentialMode mode, QStringView name);

/// The vault secret: the compact JSON text of {"password", "roomPassword"}.
QString joinCredentialSecret(const JoinCredential& credential);

/// Reads a vault secret back: none when it is not a JSON object; a field that is not text reads as "".
std::optional<JoinCredential> parseJoinCredentialSecret(const QString& secret);

/// The credential in a load_credential answer: none for null (nothing saved) or anything but a secret.
std::optional<JoinCredential> joinCredentialFromAnswer(const QJsonValue& answer);

// The vault operations below never fail for the caller: without a bridge, or when the command
// fails, they do nothing (the failure is logged) and answer their fallback.

void saveJoinCredential(NativeBridge* bridge, const Translator& translator, QStringView scope,
                        JoinCredentialMode mode, QStringView name, const JoinCredential& credential);

std::optional<JoinCredential> loadJoinCredential(NativeBridge* bridge, const Translator& translator,
                                                 QStringView scope, JoinCredentialMode mode,
                                                 QStringView name);

void deleteJoinCredential(NativeBridge* bridge, const Translator& translator, QStringView scope,
                          JoinCredentialMode mode, QStringView name);

} // namespace tarnwick
