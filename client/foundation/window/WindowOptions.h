// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/window/WindowTable.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace tarnwick {

/// How to create a window: what `open or focus` passes to the host.
struct WindowOptions {
    QString route;
    QString title;
    QSize size;
    QSize minimumSize;
    bool resizable = true;
    std::optional<QString> owner;   ///< label of the native owner
    std::optional<QPoint> position; ///< logical; centred on the screen when absent
    TitleButtons buttons = TitleButton::Minimize | TitleButton::Maximize | TitleButton::Close;
    bool minimizeHides = false;

    /// The options of a table window; the title is the caller's (it often comes from data).
    static WindowOptions forWindow(const WindowAddress& address, QString title,
                                   std::optional<QPoint> position = std::nullopt);
};

} // namespace tarnwick
