// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A tooltip for the item it is placed in: it opens once the pointer has rested there for the
// theme's delay (the slower one for texts that repeat a label already on screen). Through the
// attached tooltip, so one shared popup serves every item of the window.
Item {
    id: tip

    property string text
    property bool slow: false

    anchors.fill: parent
    ToolTip.visible: hover.hovered && text.length > 0
    ToolTip.delay: slow ? Theme.tooltipDelaySlow : Theme.tooltipDelay
    ToolTip.text: text

    HoverHandler { id: hover }
}
