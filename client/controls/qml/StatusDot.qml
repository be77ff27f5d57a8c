// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// The small round online mark: green while anyone is there, grey otherwise.
Rectangle {
    property bool online: false

    implicitWidth: Theme.dotSize
    implicitHeight: Theme.dotSize
    radius: height / 2
    color: online ? Theme.statusOnline : Theme.statusOffline
}
