// SPDX-License-Identifier: MIT
#include "host/native/CredentialVault.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "host/native/WindowsCredentialVault.h"
#else
#include "host/native/SecretServiceVault.h"
#endif

namespace tarnwick {

// The vault type is chosen at compile time, so each build holds just one kind; the service name
// moves into it and groups all its entries.
std::unique_ptr<CredentialVault> makePlatformVault(QString service) {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsCredentialVault>(std::move(service));
#else
    return std::make_unique<SecretServiceVault>(std::move(service));
#endif
}

} // namespace tarnwick
