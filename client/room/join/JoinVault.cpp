// SPDX-License-Identifier: MIT
#include "room/join/JoinVault.h"

#include "foundation/logging/Logger.h"
#include "foundation/native/NativeBridge.h"
#include "foundation/native/NativeCalls.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonObject>
#include <QPromise>
#include <QThreadPool>

namespace tarnwick {
namespace {

using Answer = std::expected<QJsonValue, QString>;

// Only the command itself leaves the interface thread; logging and parsing stay on it.
QFuture<Answer> invokeOnWorker(NativeBridge* bridge, QString command, QJsonObject args) {
    // Shared, since the pool takes only copyable tasks.
    auto promise = std::make_shared<QPromise<Answer>>();
    QFuture<Answer> future = promise->future();
    QThreadPool::globalInstance()->start(
        [bridge, promise, command = std::move(command), args = std::move(args)] {
            promise->start();
            promise->addResult(bridge->invoke(command, args));
            promise->finish();
        });
    return future;
}

// The coroutine's helpers stay outside it: g++ 12 cannot take u"" literals inside one.
QFuture<Answer> loadOnWorker(NativeBridge* bridge, JoinCredentialMode mode, const QString& name) {
    return invokeOnWorker(bridge, QStringLiteral("load_credential"),
                          {{QStringLiteral("key"), joinCredentialKey(kJoinCredentialScope, mode, name)}});
}

std::optional<JoinCredential> credentialFrom(const Answer& answer) {
    if (!answer) {
        nativeBridgeLog().warn(QStringLiteral("Native operation failed, using fallback"),
                               QJsonObject{{QStringLiteral("command"), QStringLiteral("load_credential")},
                                           {QStringLiteral("cause"), answer.error()}});
        return std::nullopt;
    }
    // Null means nothing is saved; anything but text cannot be one of our secrets either.
    if (!answer->isString())
        return std::nullopt;
    return parseJoinCredentialSecret(answer->toString());
}

} // namespace

BridgeJoinVault::BridgeJoinVault(NativeBridge* bridge, const Translator& translator)
    : m_bridge(bridge)
    , m_translator(translator) {
}

QCoro::Task<std::optional<JoinCredential>> BridgeJoinVault::load(JoinCredentialMode mode, QString name) {
    if (!m_bridge)
        co_return std::nullopt;
    co_return credentialFrom(co_await loadOnWorker(m_bridge, mode, name));
}

void BridgeJoinVault::save(JoinCredentialMode mode, const QString& name, const JoinCredential& credential) {
    saveJoinCredential(m_bridge, m_translator, kJoinCredentialScope, mode, name, credential);
}

void BridgeJoinVault::remove(JoinCredentialMode mode, const QString& name) {
    deleteJoinCredential(m_bridge, m_translator, kJoinCredentialScope, mode, name);
}

} // namespace tarnwick
