// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation

// The window's notifications from the Toasts queue, stacked upwards from the bottom right corner
// (the newest nearest the corner). Place it last in the window so it draws on top.
Column {
    id: area

    width: Theme.toastWidth
    spacing: Theme.space4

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
            height: content.implicitHeight + 2 * Theme.space6
            radius: Theme.radius
            color: Theme.surfaceRaised
            border.color: Theme.border
            Accessible.role: Accessible.AlertMessage
            Accessible.name: toast.title
            Accessible.description: toast.description

            Rectangle { // the tone mark along the leading edge
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: Theme.space4 }
                width: Theme.stroke4
                radius: width / 2
                color: toast.tone === Toasts.Success ? Theme.success
                     : toast.tone === Toasts.Warning ? Theme.warning
                     : toast.tone === Toasts.Error ? Theme.destructive
                     : toast.tone === Toasts.Question ? Theme.primary
                     : Theme.info
            }

            ColumnLayout {
                id: content
                // The text starts a gap past the tone mark.
                anchors {
                    left: parent.left; right: parent.right; top: parent.top
                    margins: Theme.space6; leftMargin: Theme.space4 + Theme.stroke4 + Theme.space5
                }
                spacing: Theme.space3

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.space4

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
                        implicitWidth: Theme.iconLg
                        implicitHeight: Theme.iconLg
                        text: Tr.t("common.close")
                        Accessible.name: text
                        hoverEnabled: true
                        onClicked: Toasts.dismiss(toast.toastId)

                        background: Rectangle {
                            radius: Theme.radiusXs
                            color: close.hovered ? Theme.muted : "transparent"
                        }
                        contentItem: Item {
                            CloseCross {
                                anchors.centerIn: parent
                                color: Theme.mutedForeground
                            }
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
                    spacing: Theme.space4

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
