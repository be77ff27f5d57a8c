// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>

namespace tarnwick {

/// The host's native commands as the interface sees them: a command name and a JSON argument
/// object, answered with a JSON value or an error text. The executable provides the real one.
class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    virtual std::expected<QJsonValue, QString> invoke(const QString& command, const QJsonObject& args) = 0;
};

} // namespace tarnwick
