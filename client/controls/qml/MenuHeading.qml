// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// A small muted label above a group of menu items; it takes no clicks.
Text {
    leftPadding: 32
    topPadding: 4
    bottomPadding: 4
    color: Theme.mutedForeground
    font.pixelSize: 12
}
