// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A menu in the theme's colours whose submenus open as themed entries too (the style's own items
// would take the system palette and vanish on the dark theme).
Menu {
    width: Theme.menuWidth
    padding: Theme.space2
    delegate: MenuEntry {}
    background: Rectangle {
        color: Theme.surfaceRaised
        border.color: Theme.border
        radius: Theme.radiusMd
    }
}
