// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarnwick::devservice::demo {

/// The PNG of a demo zone picture (`gulf`, `levant`), drawn on first use; none for other names.
std::optional<QByteArray> zonePicture(const QString& name);
/// A square PNG drawn from a number, for the pictures scripted members post in the chat.
QByteArray chatPicture(quint32 pattern);

} // namespace tarnwick::devservice::demo
