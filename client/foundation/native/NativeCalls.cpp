// SPDX-License-Identifier: MIT
#include "foundation/native/NativeCalls.h"

#include "foundation/errors/ErrorCodes.h"
#include "foundation/i18n/Translator.h"
#include "foundation/logging/Logger.h"

namespace tarnwick {
namespace {

// A short alias, so every line here logs through the one shared scope.
const Logger& log() {
    return nativeBridgeLog();
}

} // namespace

const Logger& nativeBridgeLog() {
    // Built once, on first use, with the scope "app:native-bridge".
    static const Logger logger = Logger::app().child(u"native-bridge");
    return logger;
}

Result<QJsonValue> invokeNative(NativeBridge* bridge, const QString& command, const QJsonObject& args,
                                const Translator& translator) {
    // A missing bridge is not logged here; it is only turned into the desktop-only error.
    if (!bridge) {
        return std::unexpected(AppError::make(ErrorKind::Native,
                                              translator.translate(u"errors.native.desktopOnly"),
                                              codes::nativeUnavailable()));
    }
    return nativeAnswer(command, bridge->invoke(command, args), translator);
}

Result<QJsonValue> nativeAnswer(const QString& command, std::expected<QJsonValue, QString> answer,
                                const Translator& translator) {
    if (!answer) {
        // The host's error text goes into the log as context and into the error as its cause,
        // while the user-facing message is the translated one.
        log().error(QStringLiteral("IPC command failed: ") + command, answer.error());
        AppError error = AppError::make(ErrorKind::Native, translator.translate(u"errors.native.failed"),
                                        codes::ipcFailure(command));
        error.cause = answer.error();
        return std::unexpected(std::move(error));
    }
    return std::move(*answer);
}

void logFallback(const AppError& error) {
    // Logged as a warning because the caller goes on with its fallback value.
    log().warn(QStringLiteral("Native operation failed, using fallback"), error.toLogContext());
}

} // namespace tarnwick
