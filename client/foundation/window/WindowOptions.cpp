// SPDX-License-Identifier: MIT
#include "foundation/window/WindowOptions.h"

namespace tarnwick {

WindowOptions WindowOptions::forWindow(const WindowAddress& address, QString title,
                                       std::optional<QPoint> position) {
    // Size, minimum size, resizability, title buttons and minimize behaviour come from the table
    // entry for the address's kind. The route and owner come from the address, and the title and
    // position come from the caller.
    const WindowEntry& entry = windowEntry(address.kind);
    return WindowOptions{
        .route = routeFor(address),
        .title = std::move(title),
        .size = entry.size,
        .minimumSize = entry.minimumSize,
        .resizable = entry.resizable,
        .owner = ownerLabelFor(address),
        .position = position,
        .buttons = entry.buttons,
        .minimizeHides = entry.minimizeHides,
    };
}

} // namespace tarnwick
