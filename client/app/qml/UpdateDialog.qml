// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// Offers a newer release: its version and notes, then the download's progress while it installs,
// or the failure text with "Try again". It cannot be closed while the install runs.
Popup {
    id: dialog

    required property UpdateDialogModel model

    width: 420
    modal: true
    focus: true
    anchors.centerIn: parent
    padding: 0
    visible: dialog.model.open
    closePolicy: dialog.model.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: dialog.model.later()

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.border
    }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle { // header
            Layout.fillWidth: true
            implicitHeight: 44
            color: Theme.primary
            radius: Theme.radius
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                spacing: 8
                Text {
                    text: "\u2B07"
                    color: Theme.primaryForeground
                    font.pixelSize: 16
                }
                Text {
                    objectName: "updateTitle"
                    text: Tr.t("update.title")
                    color: Theme.primaryForeground
                    font.bold: true
                    font.pixelSize: 15
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10

            Text {
                objectName: "updateAvailable"
                Layout.fillWidth: true
                text: Tr.t("update.available", { version: dialog.model.version })
                color: Theme.foreground
                wrapMode: Text.Wrap
            }

            ScrollView { // release notes: small, muted, their own line breaks, scrolling beyond 128 px
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(notes.implicitHeight, 128)
                visible: dialog.model.notes !== ""
                clip: true
                contentWidth: availableWidth
                Text {
                    id: notes
                    objectName: "updateNotes"
                    width: parent.width
                    text: dialog.model.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.mutedForeground
                    font.pixelSize: 12
                }
            }

            ColumnLayout {
                objectName: "updateProgress"
                Layout.fillWidth: true
                visible: dialog.model.busy
                spacing: 6

                Rectangle { // thin track; the fill has the percent's width, or pulses a third wide
                    id: track
                    Layout.fillWidth: true
                    implicitHeight: 4
                    radius: 2
                    color: Theme.muted
                    Rectangle {
                        objectName: "updateProgressFill"
                        height: parent.height
                        radius: parent.radius
                        color: Theme.primary
                        width: dialog.model.percent < 0 ? track.width / 3
                                                        : track.width * dialog.model.percent / 100
                        SequentialAnimation on opacity {
                            running: dialog.model.busy && dialog.model.percent < 0
                            loops: Animation.Infinite
                            alwaysRunToEnd: true
                            NumberAnimation { from: 1; to: 0.3; duration: 700 }
                            NumberAnimation { from: 0.3; to: 1; duration: 700 }
                        }
                    }
                }
                Text {
                    objectName: "updateProgressText"
                    text: dialog.model.progressText
                    color: Theme.mutedForeground
                    font.pixelSize: 12
                }
            }

            Text {
                objectName: "updateFailed"
                Layout.fillWidth: true
                visible: dialog.model.failed
                text: Tr.t("update.failed")
                color: Theme.destructive
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
            }
        }

        RowLayout { // footer
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 8

            Item { Layout.fillWidth: true }
            CompactButton {
                objectName: "updateLater"
                filled: false
                text: Tr.t("update.later")
                enabled: !dialog.model.busy
                onClicked: dialog.model.later()
            }
            CompactButton {
                objectName: "updatePrimary"
                text: dialog.model.failed ? Tr.t("update.retry") : Tr.t("update.now")
                enabled: !dialog.model.busy
                leftPadding: dialog.model.busy ? 30 : 10
                rightPadding: 10
                implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
                onClicked: dialog.model.install()

                BusyIndicator {
                    objectName: "updateSpinner"
                    anchors.left: parent.left
                    anchors.leftMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    padding: 0
                    running: dialog.model.busy
                    visible: running
                }
            }
        }
    }
}
