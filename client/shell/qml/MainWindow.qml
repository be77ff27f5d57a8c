// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// The main window: created hidden by the host, which centres and shows it.
Window {
    id: root

    title: "Tarnwick"
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 640
    visible: false
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.titlebar

    WindowFrame {
        anchors.fill: parent
        window: root

        TitleBar {
            id: titleBar
            window: root
            anchors { left: parent.left; right: parent.right; top: parent.top }

            Text { // the speech-bubble mark
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                text: "\u{1F4AC}"
                color: Theme.titlebarForeground
                font.pixelSize: 15
            }
        }

        Rectangle {
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
            color: Theme.background
        }
    }

    ToastArea { // last, so notifications draw above everything else
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
    }
}
