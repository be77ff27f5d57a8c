// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QAudio>
#include <QAudioDevice>
#include <optional>

namespace tarnwick {
class Translator;
}

namespace tarnwick::media {

/// The system's audio device with this id; empty or "default" names the system default. None when
/// there is no such device (or no default).
std::optional<QAudioDevice> findAudioInput(const QString& deviceId);
std::optional<QAudioDevice> findAudioOutput(const QString& deviceId);

/// The microphone code for an error a capture device reported on opening: the system refused
/// access (fatal error) or could not open it (anything else, mostly another program holding it).
QString micFailureCode(QAudio::Error error);

/// The record for a microphone that could not be used, with the code's text in the current
/// language; `cause` goes to logs only.
AppError micFailure(const QString& code, const Translator& translator, QString cause);

/// The record for a speaker that could not be used (switching speakers fails quietly, so only
/// logs and checks read it).
AppError speakerFailure(const Translator& translator, QString cause);

} // namespace tarnwick::media
