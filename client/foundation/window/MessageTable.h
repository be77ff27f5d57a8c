// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>
#include <span>

namespace tarnwick {

/// The sections of the room management window, in its order.
std::span<const QStringView> managementSections();

/// Whether `payload` has the shape the message table gives `event`. Unknown events never fit.
/// Records of later features inside a payload (an account, a vote, personal settings) are checked
/// here as objects; their own decoders check their fields.
bool fitsMessage(const QString& event, const QJsonObject& payload);

} // namespace tarnwick
