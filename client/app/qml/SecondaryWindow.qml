// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls

// Every window of the window table but the main one. The host sizes, places and shows it and says
// which title-bar buttons it has; the page shows a spinner while it asks for its session, then the
// kind's page, or the missing-session message with a way to close.
Window {
    id: root

    property bool canMinimize: true
    property bool canMaximize: true
    property bool minimizeHides: false
    property bool resizable: true

    visible: false
    color: Theme.titlebar

    WindowFrame {
        anchors.fill: parent
        resizable: root.resizable

        TitleBar {
            id: titleBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            canMinimize: root.canMinimize
            canMaximize: root.canMaximize
            // The host applies the window's own minimize rule (the management window hides).
            minimizeHandled: true
            onMinimizeRequested: Windows.minimize()

            Text {
                id: titleMark
                anchors { left: parent.left; leftMargin: Theme.space5; verticalCenter: parent.verticalCenter }
                visible: WindowPage.titleMark !== ""
                width: visible ? implicitWidth : 0
                text: WindowPage.titleMark
                font.family: Theme.emojiFamily
                font.pixelSize: Theme.fontBase
                Accessible.ignored: true
            }
            Text {
                anchors {
                    left: titleMark.right; right: parent.right; verticalCenter: parent.verticalCenter
                    leftMargin: titleMark.visible ? Theme.space2 : 0
                }
                text: root.title
                // Beside the mark, whatever the title's script.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                color: Theme.titlebarForeground
                font.pixelSize: Theme.fontBase
            }
        }

        Rectangle {
            id: page
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
            color: Theme.background

            Spinner {
                anchors.centerIn: parent
                visible: WindowPage.state === WindowPage.Waiting
                running: visible
                Accessible.name: Tr.t("common.loading")
            }

            // The kind's own page from the window table, once the session has come.
            ErrorBoundary {
                objectName: "windowContent"
                anchors.fill: parent
                visible: WindowPage.state === WindowPage.In
                source: visible ? WindowPage.source : ""
            }

            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 2 * Theme.space7, Theme.messageWidth)
                spacing: Theme.space6
                visible: WindowPage.state === WindowPage.Missing

                Text {
                    width: parent.width
                    text: Tr.t("tabs.sessionMissing")
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.foreground
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                CompactButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.t("common.close")
                    onClicked: WindowPage.close()
                }
            }
        }
    }

    ToastArea { // last, so notifications draw above everything else
        anchors { right: parent.right; bottom: parent.bottom; margins: Theme.space7 }
    }
}
