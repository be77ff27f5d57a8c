// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The saved lines editor: twelve one-line fields under a title bar in the room's colours, then
// Cancel and Save. Save keeps the twelve, each trimmed; the others close without keeping.
Popup {
    id: dialog
    objectName: "savedLinesDialog"

    required property RoomScreen screen

    width: Theme.savedLinesWidth
    modal: true
    anchors.centerIn: T.Overlay.overlay
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: {
        const lines = screen.savedLines
        for (let i = 0; i < fields.count; ++i)
            fields.itemAt(i).text = lines[i]
    }
    onOpened: fields.itemAt(0).forceActiveFocus()

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.roomBorder
        clip: true
    }

    Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: Tr.t("savedMessages.title")
        Accessible.description: Tr.t("savedMessages.hint")
        width: dialog.availableWidth
        Rectangle { // the title bar, in the room's title colours
            width: parent.width
            height: Theme.controlMd
            color: Theme.titlebar
            radius: Theme.radius
            Gloss { anchors.fill: parent; radius: parent.radius }
            Text {
                anchors { left: parent.left; leftMargin: Theme.space4; verticalCenter: parent.verticalCenter }
                text: Tr.t("savedMessages.title")
                color: Theme.titlebarForeground
                font.pixelSize: Theme.fontSm
                font.bold: true
            }
            AbstractButton {
                id: close
                anchors { right: parent.right; rightMargin: Theme.space3; verticalCenter: parent.verticalCenter }
                width: Theme.iconMd
                height: Theme.iconMd
                hoverEnabled: true
                text: Tr.t("common.close")
                Accessible.role: Accessible.Button
                Accessible.name: text
                HoverTip { text: close.text }
                onClicked: dialog.close()
                background: Rectangle {
                    radius: width / 2
                    color: Theme.destructive
                    opacity: close.hovered ? 1 : 0.85
                }
                contentItem: Item {
                    CloseCross {
                        anchors.centerIn: parent
                        size: Theme.space2
                        color: Theme.destructiveForeground
                    }
                }
            }
        }

        Column {
            width: parent.width
            padding: Theme.space3
            spacing: Theme.space2
            Repeater {
                id: fields
                model: 12
                delegate: FormField {
                    required property int index
                    width: dialog.width - 2 * Theme.space3
                    maximumLength: 500
                    horizontalAlignment: TextInput.AlignHCenter
                    Accessible.name: Tr.t("savedMessages.line", { n: index + 1 })
                }
            }
        }

        Rectangle { // the button bar, a room frame
            width: parent.width
            height: Theme.controlLg
            color: Theme.roomFrame
            radius: Theme.radius
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: Theme.stroke1
                color: Theme.roomBorder
            }
            Row {
                anchors { right: parent.right; rightMargin: Theme.space3; verticalCenter: parent.verticalCenter }
                spacing: Theme.space2
                CompactButton {
                    filled: false
                    text: Tr.t("common.cancel")
                    onClicked: dialog.close()
                }
                CompactButton {
                    objectName: "saveLines"
                    text: Tr.t("common.save")
                    onClicked: {
                        const lines = []
                        for (let i = 0; i < fields.count; ++i)
                            lines.push(fields.itemAt(i).text)
                        dialog.screen.saveLines(lines)
                        dialog.close()
                    }
                }
            }
        }
    }
}
