// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import Tarnwick.Foundation

// The round logo: a speech bubble on the brand colour.
Rectangle {
    id: logo

    property real size: Theme.logoSize

    width: size
    height: size
    radius: height / 2
    color: Theme.primary
    Accessible.ignored: true

    Rectangle { // the bubble's tail, a turned square under its lower left corner
        x: logo.size * 0.32
        y: logo.size * 0.56
        width: logo.size * 0.16
        height: width
        rotation: 45
        color: Theme.primaryForeground
    }
    Rectangle {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -logo.size * 0.04
        width: logo.size * 0.54
        height: logo.size * 0.4
        radius: height * 0.35
        color: Theme.primaryForeground

        Row {
            anchors.centerIn: parent
            spacing: logo.size * 0.06
            Repeater {
                model: 3
                Rectangle {
                    width: logo.size * 0.07
                    height: width
                    radius: width / 2
                    color: Theme.primary
                }
            }
        }
    }
}
