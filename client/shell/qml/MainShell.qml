// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Shell

// The main window's shell: the splash until the start is settled, then the frame with the title
// bar, the toolbar and the page area. "Refresh" builds it afresh.
Item {
    id: shell

    readonly property Window window: Window.window

    ShellStartup { id: startup }

    AboutDialog {
        id: about
        objectName: "aboutDialog"
    }

    WindowFrame {
        anchors.fill: parent
        window: shell.window
        visible: !splash.visible

        TitleBar {
            id: titleBar
            window: shell.window
            anchors { left: parent.left; right: parent.right; top: parent.top }

            Logo {
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                size: 20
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

    Splash {
        id: splash
        anchors.fill: parent
        visible: startup.splashVisible || Router.showSplash
        status: startup.splashStatus
    }
}
