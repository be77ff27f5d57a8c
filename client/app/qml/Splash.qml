// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls

// Fills the window while the shell is not ready: the logo with a slow pulsing ring, the product
// name in both scripts, three bouncing dots and a one-line status.
Rectangle {
    id: splash

    property string status
    // How far the ring grows past the logo, and how high the dots bounce.
    readonly property real pulse: 1.25
    readonly property int bounce: Theme.dotSize

    color: Theme.background

    Column {
        anchors.centerIn: parent
        spacing: Theme.space6

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            // Room for the ring at its widest.
            width: Theme.splashLogoSize * splash.pulse
            height: width

            Rectangle { // the ring, breathing slowly behind the logo
                anchors.centerIn: parent
                width: Theme.splashLogoSize
                height: width
                radius: height / 2
                color: "transparent"
                border.color: Theme.primary
                border.width: Theme.stroke3
                // Only while shown: a running animation keeps the window drawing frames.
                SequentialAnimation on scale {
                    running: splash.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: splash.pulse; duration: 1600; easing.type: Easing.InOutSine }
                    NumberAnimation { from: splash.pulse; to: 1; duration: 1600; easing.type: Easing.InOutSine }
                }
                SequentialAnimation on opacity {
                    running: splash.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 0.6; to: 0; duration: 1600; easing.type: Easing.InOutSine }
                    NumberAnimation { from: 0; to: 0.6; duration: 1600; easing.type: Easing.InOutSine }
                }
            }
            Logo {
                anchors.centerIn: parent
                size: Theme.splashLogoSize
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tarnwick"
            color: Theme.foreground
            font.pixelSize: Theme.font4xl
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "تارنويك"
            color: Theme.mutedForeground
            font.pixelSize: Theme.fontBase
        }

        Row { // dots bouncing one after another, 150 ms apart
            anchors.horizontalCenter: parent.horizontalCenter
            height: Theme.space8
            spacing: Theme.space3
            Repeater {
                model: 3
                Rectangle {
                    id: dot
                    required property int index
                    width: Theme.dotSize
                    height: width
                    radius: height / 2
                    color: Theme.primary
                    SequentialAnimation on y {
                        running: splash.visible
                        loops: Animation.Infinite
                        // Rests low until its turn.
                        PropertyAction { value: splash.bounce }
                        PauseAnimation { duration: dot.index * 150 }
                        NumberAnimation { from: splash.bounce; to: 0; duration: 300; easing.type: Easing.OutQuad }
                        NumberAnimation { from: 0; to: splash.bounce; duration: 300; easing.type: Easing.InQuad }
                        PauseAnimation { duration: (2 - dot.index) * 150 + 300 }
                    }
                }
            }
        }

        Text {
            objectName: "splashStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            // One line kept free, so the column does not jump when a status appears.
            height: Theme.iconMd
            text: splash.status
            color: Theme.mutedForeground
            font.pixelSize: Theme.fontSm
        }
    }
}
