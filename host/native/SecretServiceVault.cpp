// SPDX-License-Identifier: MIT
#include "host/native/SecretServiceVault.h"

// glib names struct members "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QLibrary>
#include <memory>

namespace tarnwick {
namespace {

// Our own schema name keeps lookups from matching items other programs made with the same attributes.
const SecretSchema* credentialSchema() {
    // Built once, on the first call, as a function-local static. Value-initialization leaves every
    // attribute slot after the two set below zeroed, and libsecret reads the list up to the first
    // empty slot.
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "com.tarnwick.desktop.Credential";
        built.flags = SECRET_SCHEMA_NONE;
        // Every lookup, store and clear below passes exactly these two names, with the vault's
        // service name and the key as the username.
        built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

// libsecret's calls, from the library loaded on first use; all null when it is not installed.
struct SecretCalls {
    // decltype of the real libsecret functions gives each pointer the exact signature from the
    // header, so calls through them are type-checked even though the library is only loaded at run
    // time.
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) freePassword = nullptr;
    decltype(&g_error_free) freeError = nullptr;

    bool loaded() const { return lookup && store && clear && freePassword && freeError; }
};

const SecretCalls& secretCalls() {
    // Resolved once, on the first vault call; version 0 makes QLibrary look for the
    // major-version-0 file of secret-1.
    static const SecretCalls calls = [] {
        QLibrary library(QStringLiteral("secret-1"), 0);
        SecretCalls found;
        if (!library.load())
            return found;
        found.lookup =
            reinterpret_cast<decltype(found.lookup)>(library.resolve("secret_password_lookup_sync"));
        found.store = reinterpret_cast<decltype(found.store)>(library.resolve("secret_password_store_sync"));
        found.clear = reinterpret_cast<decltype(found.clear)>(library.resolve("secret_password_clear_sync"));
        found.freePassword =
            reinterpret_cast<decltype(found.freePassword)>(library.resolve("secret_password_free"));
        // glib comes with libsecret; the handle finds its symbols too.
        found.freeError = reinterpret_cast<decltype(found.freeError)>(library.resolve("g_error_free"));
        // A partly resolved set collapses to all nulls, so loaded() is the one check each method
        // needs and no half-set table is ever called.
        return found.loaded() ? found : SecretCalls{};
    }();
    return calls;
}

QString noLibrary() {
    return QStringLiteral("The secret service library (libsecret) could not be loaded.");
}

struct ErrorFree {
    // unique_ptr calls this only for a non-null error, and one exists only after loaded()
    // succeeded, so freeError is set.
    void operator()(GError* error) const { secretCalls().freeError(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// secret_password_free wipes the text before releasing it.
struct PasswordFree {
    void operator()(gchar* password) const { secretCalls().freePassword(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// Also covers a null error, which arises when store returns false without setting one.
QString errorText(const ErrorPtr& error) {
    return error && error->message ? QString::fromUtf8(error->message)
                                   : QStringLiteral("The secret service failed without a reason.");
}

} // namespace

// The library check comes first, so no pointer in the table is called while it is null.
std::expected<std::optional<QString>, QString> SecretServiceVault::load(const QString& key) {
    if (!secretCalls().loaded())
        return std::unexpected(noLibrary());
    // These buffers must outlive the call, since only their data pointers are passed; the
    // attribute list ends with nullptr.
    const QByteArray service = m_service.toUtf8();
    const QByteArray user = key.toUtf8();
    GError* rawError = nullptr;
    const PasswordPtr password(secretCalls().lookup(credentialSchema(), nullptr, &rawError, "service",
                                                    service.constData(), "username", user.constData(),
                                                    nullptr));
    const ErrorPtr error(rawError);
    // An error wins over any returned password, which the PasswordPtr then frees; no password and
    // no error means no entry.
    if (error)
        return std::unexpected(errorText(error));
    if (!password)
        return std::optional<QString>();
    // The QString copy is made while the password is still alive; the PasswordPtr frees it when
    // the function returns.
    return std::optional<QString>(QString::fromUtf8(password.get()));
}

std::expected<void, QString> SecretServiceVault::save(const QString& key, const QString& secret) {
    if (!secretCalls().loaded())
        return std::unexpected(noLibrary());
    const QByteArray service = m_service.toUtf8();
    const QByteArray user = key.toUtf8();
    // A display name for the item, e.g. service "svc" and key "token" give "svc: token"; lookups
    // never use it.
    const QByteArray label = (m_service + QStringLiteral(": ") + key).toUtf8();
    QByteArray text = secret.toUtf8();
    GError* rawError = nullptr;
    // Storing with the same attributes replaces the existing item, so a key keeps one entry.
    const gboolean stored = secretCalls().store(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), text.constData(), nullptr,
        &rawError, "service", service.constData(), "username", user.constData(), nullptr);
    // Overwrites this UTF-8 copy of the secret after the store call, so its plaintext does not
    // stay in this buffer once the call is done.
    text.fill('\0');
    const ErrorPtr error(rawError);
    // A false return without an error still fails, with errorText's generic message.
    if (error || !stored)
        return std::unexpected(errorText(error));
    return {};
}

std::expected<void, QString> SecretServiceVault::remove(const QString& key) {
    if (!secretCalls().loaded())
        return std::unexpected(noLibrary());
    const QByteArray service = m_service.toUtf8();
    const QByteArray user = key.toUtf8();
    GError* rawError = nullptr;
    // False without an error means nothing matched, which counts as deleted.
    secretCalls().clear(credentialSchema(), nullptr, &rawError, "service", service.constData(), "username",
                        user.constData(), nullptr);
    // Only an error counts as failure; the boolean result of clear is ignored on purpose.
    const ErrorPtr error(rawError);
    if (error)
        return std::unexpected(errorText(error));
    return {};
}

} // namespace tarnwick
