// SPDX-License-Identifier: MIT
#include "host/native/NativeCommands.h"

#include "host/Platform.h"
#include "host/native/InstallerLanguage.h"

#include <QJsonObject>
#include <QtGlobal>

namespace tarnwick {
namespace {

using Answer = std::expected<QJsonValue, QString>;

// An absent argument and a wrong type give different texts: {} gives "missing argument", while
// {"key": 5} or {"key": null} gives "must be text", since a JSON null is present but not a string.
std::expected<QString, QString> textArgument(const QJsonObject& args, const QString& command,
                                             const QString& name) {
    const QJsonValue value = args.value(name);
    if (value.isUndefined())
        return std::unexpected(command + QStringLiteral(": missing argument \"") + name + u'"');
    if (!value.isString())
        return std::unexpected(command + QStringLiteral(": argument \"") + name +
                               QStringLiteral("\" must be text"));
    return value.toString();
}

// Credential Manager and the Secret Service disagree on empty names; refusing them keeps both alike.
std::expected<QString, QString> keyArgument(const QJsonObject& args, const QString& command) {
    // The emptiness check runs only on success; an error from textArgument passes through
    // unchanged.
    auto key = textArgument(args, command, QStringLiteral("key"));
    if (key && key->isEmpty())
        return std::unexpected(command + QStringLiteral(": argument \"key\" must not be empty"));
    return key;
}

// Built anew on each call; kVersion is this host's own version, and platform comes from osFamily.
QJsonObject appInfo() {
    return QJsonObject{
        {QStringLiteral("version"), QString::fromLatin1(NativeCommands::kVersion)},
        {QStringLiteral("qtVersion"), QString::fromLatin1(qVersion())},
        {QStringLiteral("platform"), osFamily()},
    };
}

// A missing value becomes JSON null rather than an error, so callers get null for no installer
// language or no stored secret.
QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

NativeCommands::NativeCommands(std::unique_ptr<CredentialVault> vault, NativeHostInfo host)
    : m_vault(std::move(vault))
    , m_host(std::move(host)) {
}

// Names match exactly and case-sensitively; installer_language and get_app_info ignore args
// entirely. An unknown name is answered as an error text instead of throwing.
Answer NativeCommands::invoke(const QString& command, const QJsonObject& args) {
    if (command == u"installer_language")
        return optionalText(readInstallerLanguage(m_host.publisher, m_host.productName));
    if (command == u"load_credential")
        return loadCredential(args);
    if (command == u"save_credential")
        return saveCredential(args);
    if (command == u"delete_credential")
        return deleteCredential(args);
    if (command == u"get_app_info")
        return appInfo();
    return std::unexpected(QStringLiteral("unknown command: ") + command);
}

// Argument errors come before the vault check, so a bad key reports the argument error even when
// no vault was given. A vault failure passes its own text on; an absent entry answers null.
Answer NativeCommands::loadCredential(const QJsonObject& args) {
    const QString command = QStringLiteral("load_credential");
    const auto key = keyArgument(args, command);
    if (!key)
        return std::unexpected(key.error());
    if (!m_vault)
        return std::unexpected(QStringLiteral("No credential vault is available."));
    const auto secret = m_vault->load(*key);
    if (!secret)
        return std::unexpected(secret.error());
    return optionalText(*secret);
}

// Key and secret are both checked before the vault is touched, so a bad secret never reaches it;
// success answers null.
Answer NativeCommands::saveCredential(const QJsonObject& args) {
    const QString command = QStringLiteral("save_credential");
    const auto key = keyArgument(args, command);
    if (!key)
        return std::unexpected(key.error());
    const auto secret = textArgument(args, command, QStringLiteral("secret"));
    if (!secret)
        return std::unexpected(secret.error());
    if (!m_vault)
        return std::unexpected(QStringLiteral("No credential vault is available."));
    const auto saved = m_vault->save(*key, *secret);
    if (!saved)
        return std::unexpected(saved.error());
    return QJsonValue(QJsonValue::Null);
}

// The vault treats a missing entry as deleted, so removing an unknown key also answers null.
Answer NativeCommands::deleteCredential(const QJsonObject& args) {
    const QString command = QStringLiteral("delete_credential");
    const auto key = keyArgument(args, command);
    if (!key)
        return std::unexpected(key.error());
    if (!m_vault)
        return std::unexpected(QStringLiteral("No credential vault is available."));
    const auto deleted = m_vault->remove(*key);
    if (!deleted)
        return std::unexpected(deleted.error());
    return QJsonValue(QJsonValue::Null);
}

} // namespace tarnwick
