// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/native/JoinCredentials.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace tarnwick {

class NativeBridge;
class Translator;

/// The passwords of saved join accounts in the system's credential vault. Failures are silent:
/// loading yields nothing, saving and deleting do nothing.
class JoinVault {
public:
    virtual ~JoinVault() = default;
    /// Resolves later: the system's vault may take its time, or ask the user to unlock it.
    [[nodiscard]] virtual QCoro::Task<std::optional<JoinCredential>> load(JoinCredentialMode mode,
                                                                          QString name) = 0;
    virtual void save(JoinCredentialMode mode, const QString& name, const JoinCredential& credential) = 0;
    virtual void remove(JoinCredentialMode mode, const QString& name) = 0;
};

/// The vault behind the host's credential commands; loads run on a worker thread.
class BridgeJoinVault final : public JoinVault {
public:
    BridgeJoinVault(NativeBridge* bridge, const Translator& translator);

    [[nodiscard]] QCoro::Task<std::optional<JoinCredential>> load(JoinCredentialMode mode,
                                                                  QString name) override;
    void save(JoinCredentialMode mode, const QString& name, const JoinCredential& credential) override;
    void remove(JoinCredentialMode mode, const QString& name) override;

private:
    NativeBridge* m_bridge;
    const Translator& m_translator;
};

} // namespace tarnwick
