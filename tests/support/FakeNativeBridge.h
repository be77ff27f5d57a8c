// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/native/NativeBridge.h"

#include <QHash>
#include <QStringList>

namespace tarnwick::test {

/// A host bridge with canned answers per command; records every call.
class FakeNativeBridge : public NativeBridge {
public:
    QHash<QString, std::expected<QJsonValue, QString>> answers;
    QStringList calls;

    std::expected<QJsonValue, QString> invoke(const QString& command, const QJsonObject&) override {
        calls << command;
        return answers.value(command, std::unexpected(QStringLiteral("unknown command ") + command));
    }
};

} // namespace tarnwick::test
