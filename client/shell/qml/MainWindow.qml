// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Shell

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

    AboutDialog { id: about }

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

        Toolbar {
            id: toolbar
            visible: !Router.authLayout
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
            onAboutRequested: about.open()
        }

        PageArea {
            anchors {
                left: parent.left; right: parent.right; bottom: parent.bottom
                top: toolbar.visible ? toolbar.bottom : titleBar.bottom
            }
        }
    }

    ToastArea { // last, so notifications draw above everything else
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
    }
}
