// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation

// The window's notifications from the Toasts queue, stacked upwards from the bottom right corner
// (the newest nearest the corner). Place it last in the window so it draws on top.
Column {
    id: area

    width: 360
    spacing: 8

    Repeater {
        model: Toasts

        delegate: Rectangle {
            id: toast

            required property string toastId
            required property int tone
            required property string title
            required property string description
            required property string actionLabel
            required property string cancelLabel
            required property bool stays

            width: area.width
            height: content.implicitHeight + 24
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.color: Theme.border
            Accessible.role: Accessible.AlertMessage
            Accessible.name: toast.title
            Accessible.description: toast.description

            Rectangle { // the tone mark along the leading edge
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 8 }
                width: 4
                radius: 2
                color: toast.tone === Toasts.Success ? Theme.success
                     : toast.tone === Toasts.Warning ? Theme.warning
                     : toast.tone === Toasts.Error ? Theme.destructive
                     : toast.tone === Toasts.Question ? Theme.primary
                     : Theme.info
            }

            ColumnLayout {
                id: content
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12; leftMargin: 22 }
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        Layout.fillWidth: true
                        text: toast.title
                        color: Theme.foreground
                        font.bold: true
                        wrapMode: Text.Wrap
                    }

                    AbstractButton {
                        id: close
                        objectName: "toastClose"
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 20
                        implicitHeight: 20
                        text: Tr.t("common.close")
                        Accessible.name: text
                        hoverEnabled: true
                        onClicked: Toasts.dismiss(toast.toastId)

                        background: Rectangle {
                            radius: 4
                            color: close.hovered ? Theme.muted : "transparent"
                        }
                        contentItem: Item { // a drawn cross
                            Rectangle { anchors.centerIn: parent; width: 10; height: 1.5; rotation: 45; antialiasing: true; color: Theme.mutedForeground }
                            Rectangle { anchors.centerIn: parent; width: 10; height: 1.5; rotation: -45; antialiasing: true; color: Theme.mutedForeground }
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    visible: toast.description.length > 0
                    text: toast.description
                    color: Theme.mutedForeground
                    wrapMode: Text.Wrap
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    visible: toast.stays
                    spacing: 8

                    CompactButton {
                        objectName: "toastCancel"
                        text: toast.cancelLabel
                        filled: false
                        onClicked: Toasts.decline(toast.toastId)
                    }
                    CompactButton {
                        objectName: "toastAction"
                        text: toast.actionLabel
                        filled: true
                        onClicked: Toasts.choose(toast.toastId)
                    }
                }
            }
        }
    }
}
