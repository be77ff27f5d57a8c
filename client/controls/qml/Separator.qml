// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// A thin line between groups: across by default, upright when `vertical`. In a layout `length`
// gives its extent; along an edge, anchor it instead.
Rectangle {
    property bool vertical: false
    property real length: 0

    implicitWidth: vertical ? Theme.stroke1 : length
    implicitHeight: vertical ? length : Theme.stroke1
    color: Theme.border
}
