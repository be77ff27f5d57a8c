// SPDX-License-Identifier: MIT
#include "room/join/JoinVault.h"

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

// Back on the interface thread: failures are logged and fall back as the other native calls' do.
std::optional<JoinCredential> credentialFrom(Answer answer, const Translator& translator) {
    const Result<QJsonValue> loaded =
        nativeAnswer(QStringLiteral("load_credential"), std::move(answer), translator);
    if (!loaded) {
        logFallback(loaded.error());
        return std::nullopt;
    }
    return joinCredentialFromAnswer(*loaded);
}

} // namespace

BridgeJoinVault::BridgeJoinVault(NativeBridge* bridge, const Translator& translator)
    : m_bridge(bridge)
    , m_translator(translator) {
}

QCoro::Task<std::optional<JoinCredential>> BridgeJoinVault::load(JoinCredentialMode mode, QString name) {
    if (!m_bridge)
        co_return std::nullopt;
    co_return credentialFrom(co_await loadOnWorker(m_bridge, mode, name), m_translator);
}

void BridgeJoinVault::save(JoinCredentialMode mode, const QString& name, const JoinCredential& credential) {
    saveJoinCredential(m_bridge, m_translator, kJoinCredentialScope, mode, name, credential);
}

void BridgeJoinVault::remove(JoinCredentialMode mode, const QString& name) {
    deleteJoinCredential(m_bridge, m_translator, kJoinCredentialScope, mode, name);
}

} // namespace tarnwick
