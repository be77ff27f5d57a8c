// SPDX-License-Identifier: MIT
#include "foundation/storage/SecureStorage.h"

#include "foundation/logging/Logger.h"

namespace tarnwick {

// Every branch returns isSecure false. Only the development branch without a desktop hands over
// shared storage, and that adapter still falls back to memory if the storage is null or cannot be
// written.
SecureStorage SecureStorage::choose(bool isDesktop, bool development, LocalStorage* storage,
                                    StorageWriter writer) {
    static const Logger logger = Logger::app().child(u"secure-storage");
    const QString nameSpace = QStringLiteral("tarnwick.secure");
    // Desktop is checked first, so development desktop builds also keep credentials in memory.
    if (isDesktop) {
        logger.info(QStringLiteral("Native vault detected; secure store commands are not implemented yet."));
        return {KeyValueAdapter::inMemory(nameSpace), false};
    }
    if (development) {
        logger.warn(QStringLiteral("Using localStorage for credentials — DEV ONLY, not secure."));
        return {KeyValueAdapter(storage, nameSpace, writer), false};
    }
    logger.info(
        QStringLiteral("No native vault available; credentials are kept in memory for this session only."));
    return {KeyValueAdapter::inMemory(nameSpace), false};
}

} // namespace tarnwick
