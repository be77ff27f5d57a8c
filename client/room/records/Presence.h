// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <array>

namespace tarnwick {

class Theme;

namespace PresenceStatuses {
Q_NAMESPACE
QML_NAMED_ELEMENT(PresenceStatus)

/// What a person in a room says they are doing.
enum class PresenceStatus { Available, Away, Busy, OnPhone, Eating, Sleeping };
Q_ENUM_NS(PresenceStatus)
} // namespace PresenceStatuses
using PresenceStatuses::PresenceStatus;

/// Every status, in menu order.
inline constexpr std::array<PresenceStatus, 6> kPresenceStatuses{
    PresenceStatus::Available, PresenceStatus::Away,   PresenceStatus::Busy,
    PresenceStatus::OnPhone,   PresenceStatus::Eating, PresenceStatus::Sleeping,
};

/// "AVAILABLE", "ON_PHONE" …: the word the service sends and takes.
QString wireName(PresenceStatus status);
/// "available", "phone" …: the word the client keeps and shows, also the last part of the label key.
QString localName(PresenceStatus status);
/// A word from the service; anything outside the list reads as available.
PresenceStatus presenceFromWire(QStringView word);
/// A word kept by the client; anything outside the list reads as available.
PresenceStatus presenceFromLocal(QStringView word);
/// "statuses.available", "statuses.phone" …
QString labelKey(PresenceStatus status);
/// The colour of the status's round badge.
QColor badgeColour(PresenceStatus status, const Theme& theme);

} // namespace tarnwick
