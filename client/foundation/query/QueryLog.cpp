// SPDX-License-Identifier: MIT
#include "foundation/query/QueryLog.h"

#include "foundation/logging/Logger.h"

#include <QJsonObject>

namespace tarnwick {

void logQueryFailure(const QString& message, const QueryKey& key, const AppError& error) {
    // The logger is built once, on the first failure.
    static const Logger log = Logger::app().child(u"query");
    QJsonObject context = error.toLogContext().toObject();
    // This is inserted after the error's context, so it replaces any "key" member the error added.
    context.insert(QStringLiteral("key"), key);
    log.error(message, context);
}

} // namespace tarnwick
