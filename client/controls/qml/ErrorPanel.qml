// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation

// Stands in for a failed area of a screen: the record's message under a title, "Try again" when
// the caller can retry (set canRetry and handle retry), and the request's reference when known.
Rectangle {
    id: panel

    property appError error
    property string title
    property bool canRetry: false
    signal retry()

    implicitWidth: Theme.panelWidth
    implicitHeight: column.implicitHeight + 2 * Theme.space7
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.destructive
    Accessible.role: Accessible.AlertMessage
    Accessible.name: heading.text
    Accessible.description: panel.error.message

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.space7 }
        spacing: Theme.space4

        Rectangle { // the error icon: a ring around an exclamation mark
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Theme.avatarSize
            implicitHeight: Theme.avatarSize
            radius: height / 2
            color: "transparent"
            border.color: Theme.destructive
            border.width: Theme.stroke2
            Accessible.ignored: true

            Text {
                anchors.centerIn: parent
                text: "!"
                color: Theme.destructive
                font.bold: true
                font.pixelSize: Theme.font2xl
            }
        }

        Text {
            id: heading
            objectName: "errorTitle"
            Layout.fillWidth: true
            text: panel.title.length > 0 ? panel.title : Tr.t("common.somethingFailed")
            color: Theme.foreground
            font.bold: true
            font.pixelSize: Theme.fontLg
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "errorMessage"
            Layout.fillWidth: true
            text: panel.error.message
            color: Theme.mutedForeground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        CompactButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: panel.canRetry
            text: Tr.t("common.tryAgain")
            onClicked: panel.retry()
        }

        TextEdit {
            objectName: "reference"
            Layout.alignment: Qt.AlignHCenter
            visible: panel.error.traceId.length > 0
            text: Tr.t("common.reference", { id: panel.error.traceId })
            readOnly: true
            selectByMouse: true
            color: Theme.mutedForeground
            selectionColor: Theme.primary
            selectedTextColor: Theme.primaryForeground
            font.family: Theme.monoFamily
            font.pixelSize: Theme.fontXs
            Accessible.name: text
        }
    }
}
