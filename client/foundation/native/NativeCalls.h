// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/native/NativeBridge.h"

#include <functional>

namespace tarnwick {

class Logger;
class Translator;

/// The scope of native calls and their fallbacks, window operations among them.
const Logger& nativeBridgeLog();

/// Calls a host command. Without a bridge: kind native, NATIVE_UNAVAILABLE. A failed command is
/// logged and becomes kind native with the code "IPC_" and the command's name in capitals.
Result<QJsonValue> invokeNative(NativeBridge* bridge, const QString& command, const QJsonObject& args,
                                const Translator& translator);

/// The same for a command's answer obtained elsewhere (on a worker thread, say): a failure is
/// logged and becomes the same error.
Result<QJsonValue> nativeAnswer(const QString& command, std::expected<QJsonValue, QString> answer,
                                const Translator& translator);

/// Runs `operation` on the desktop and answers `fallback` without a bridge or when it fails
/// (logging the failure).
template <class T>
T withFallback(NativeBridge* bridge, const std::function<Result<T>()>& operation, T fallback);

void logFallback(const AppError& error);

template <class T>
T withFallback(NativeBridge* bridge, const std::function<Result<T>()>& operation, T fallback) {
    if (!bridge)
        return fallback;
    Result<T> result = operation();
    if (!result) {
        logFallback(result.error());
        return fallback;
    }
    return std::move(*result);
}

} // namespace tarnwick
