// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// The busy indicator in the theme's colours (the style's own dots vanish on the dark theme).
BusyIndicator {
    property color color: Theme.foreground

    palette.dark: color
}
