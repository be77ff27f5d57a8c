// SPDX-License-Identifier: MIT
#include "media/audio/AudioDevices.h"

#include "foundation/errors/ErrorMessages.h"
#include "media/engine/MediaClient.h"

#include <QMediaDevices>

namespace tarnwick::media {
namespace {

// An empty id and the literal "default" both select the system default.
bool namesDefault(const QString& deviceId) {
    return deviceId.isEmpty() || deviceId == u"default";
}

std::optional<QAudioDevice> find(const QString& deviceId, const QList<QAudioDevice>& devices,
                                 const QAudioDevice& systemDefault) {
    if (namesDefault(deviceId)) {
        // A null system default, when there is no device, gives no device rather than a null one.
        if (systemDefault.isNull())
            return std::nullopt;
        return systemDefault;
    }
    // Ids are compared as UTF-8 bytes against each device's id. An id no longer listed, such as an
    // unplugged device, gives no device.
    const QByteArray id = deviceId.toUtf8();
    for (const QAudioDevice& device : devices) {
        if (device.id() == id)
            return device;
    }
    return std::nullopt;
}

ErrorKind micFailureKind(const QString& code) {
    if (code == QLatin1StringView(micDenied))
        return ErrorKind::Forbidden;
    if (code == QLatin1StringView(micNotFound))
        return ErrorKind::NotFound;
    // Any code other than denied or not found, including in use, counts as a conflict.
    return ErrorKind::Conflict;
}

} // namespace

std::optional<QAudioDevice> findAudioInput(const QString& deviceId) {
    return find(deviceId, QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput());
}

std::optional<QAudioDevice> findAudioOutput(const QString& deviceId) {
    return find(deviceId, QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput());
}

QString micFailureCode(QAudio::Error error) {
    // Only a fatal error is reported as denied; every other error is reported as in use.
    return QString::fromLatin1(error == QAudio::FatalError ? micDenied : micInUse);
}

AppError micFailure(const QString& code, const Translator& translator, QString cause) {
    const ErrorKind kind = micFailureKind(code);
    // The message prefers the code's own text and otherwise falls back to the kind's general
    // message.
    AppError error =
        AppError::make(kind, codeMessage(code, translator).value_or(kindMessage(kind, translator)), code);
    error.cause = std::move(cause);
    return error;
}

AppError speakerFailure(const Translator& translator, QString cause) {
    // A speaker failure is always NotFound and carries no code.
    AppError error = AppError::make(ErrorKind::NotFound, kindMessage(ErrorKind::NotFound, translator));
    error.cause = std::move(cause);
    return error;
}

} // namespace tarnwick::media
