// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// Fills the window while the shell is not ready: the logo with a slow pulsing ring, the product
// name in both scripts, three bouncing dots and a one-line status.
Rectangle {
    id: splash

    property string status

    color: Theme.background

    Column {
        anchors.centerIn: parent
        spacing: 12

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 160

            Rectangle { // the ring, breathing slowly behind the logo
                anchors.centerIn: parent
                width: 128; height: 128; radius: 64
                color: "transparent"
                border.color: Theme.primary
                border.width: 3
                // Only while shown: a running animation keeps the window drawing frames.
                SequentialAnimation on scale {
                    running: splash.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: 1.25; duration: 1600; easing.type: Easing.InOutSine }
                    NumberAnimation { from: 1.25; to: 1; duration: 1600; easing.type: Easing.InOutSine }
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
                size: 128
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tarnwick"
            color: Theme.foreground
            font.pixelSize: 30
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "تارنويك"
            color: Theme.mutedForeground
            font.pixelSize: 13
        }

        Row { // dots bouncing one after another
            anchors.horizontalCenter: parent.horizontalCenter
            height: 20
            spacing: 6
            Repeater {
                model: 3
                Rectangle {
                    id: dot
                    required property int index
                    width: 8; height: 8; radius: 4
                    y: 8
                    color: Theme.primary
                    SequentialAnimation on y {
                        running: splash.visible
                        loops: Animation.Infinite
                        PauseAnimation { duration: dot.index * 150 }
                        NumberAnimation { from: 8; to: 0; duration: 300; easing.type: Easing.OutQuad }
                        NumberAnimation { from: 0; to: 8; duration: 300; easing.type: Easing.InQuad }
                        PauseAnimation { duration: (2 - dot.index) * 150 + 300 }
                    }
                }
            }
        }

        Text {
            objectName: "splashStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 18
            text: splash.status
            color: Theme.mutedForeground
            font.pixelSize: 12
        }
    }
}
