// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// A small muted label above a group of menu items, in line with their labels; it takes no clicks.
Text {
    // A menu entry's own padding, then its check-mark column.
    leftPadding: Theme.space3 + Theme.space5 + Theme.space6
    topPadding: Theme.space2
    bottomPadding: Theme.space2
    color: Theme.mutedForeground
    font.pixelSize: Theme.fontSm
}
