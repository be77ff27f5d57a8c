// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tarnwick::devservice {
struct ServiceCore;
struct Room;
} // namespace tarnwick::devservice

namespace tarnwick::devservice::demo {

/// Residents who hold a mic place from the start when the demo runs with a media server, so that
/// someone speaks in the busy rooms; the demo speakers program gives them voices.
bool isVoicedResident(const QString& name);

/// The resident who also holds a camera place from the start, for the demo speakers program to
/// show a picture for.
bool isCameraResident(const QString& name);

/// The language the demo's speakers use in a room: "ar" or "en".
QString spokenLanguage(const QUuid& roomId);

/// What the demo speakers program needs to speak (and show a camera) for the scripted members who
/// may publish now, in one room or in all: { url, speakers: [{ roomId, roomName, roomTitle,
/// identity, name, language, microphone, camera, token, expiresAt }] }. Their tokens are minted
/// like a client's.
QJsonObject scriptedSpeakers(const ServiceCore& core, std::optional<QUuid> roomId);

} // namespace tarnwick::devservice::demo
