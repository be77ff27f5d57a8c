// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The main window's shell: the splash until the start has settled (account session and update
// check), then the frame with the title bar, the toolbar and the page area, and the update dialog
// when a release is offered. "Refresh" builds it afresh.
Item {
    id: shell

    // Asks once per shell; a rebuilt shell asks again.
    UpdateCheck { id: updateCheck }

    ShellStartup {
        id: startup
        updates: updateCheck
    }

    // Nothing of the shell starts before the start has settled.
    Loader {
        anchors.fill: parent
        active: startup.ready
        visible: !splash.visible
        sourceComponent: WindowFrame {
            TitleBar {
                id: titleBar
                anchors { left: parent.left; right: parent.right; top: parent.top }

                Logo {
                    anchors.verticalCenter: parent.verticalCenter
                    x: Theme.space4
                    size: Theme.iconLg
                }
            }

            Toolbar {
                id: toolbar
                visible: !Router.authLayout
                anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
                onAboutRequested: about.open()
            }

            // Built when first asked for: the dialog and its selectable text cost the start.
            Loader {
                id: about
                objectName: "aboutDialog"
                active: false
                sourceComponent: AboutDialog {}

                function open() {
                    active = true
                    const shown = item as AboutDialog
                    shown.open()
                }
            }

            PageArea {
                anchors {
                    left: parent.left; right: parent.right; bottom: parent.bottom
                    top: toolbar.visible ? toolbar.bottom : titleBar.bottom
                }
            }
        }
    }

    Splash {
        id: splash
        anchors.fill: parent
        visible: !startup.ready || Router.showSplash
        status: startup.splashStatus
    }

    // Built when a release is first offered, then kept.
    Loader {
        anchors.fill: parent
        readonly property bool offered: updateCheck.dialog.open
        onOfferedChanged: {
            if (offered && !item)
                setSource(Qt.resolvedUrl("UpdateDialog.qml"), { objectName: "updateDialog", model: updateCheck.dialog })
        }
    }
}
