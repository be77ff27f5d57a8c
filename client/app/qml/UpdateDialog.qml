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

    width: Theme.dialogWidth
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
            implicitHeight: Theme.controlXl
            color: Theme.primary
            radius: Theme.radius
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: Theme.space7
                spacing: Theme.space4
                Text {
                    text: "\u2B07"
                    color: Theme.primaryForeground
                    font.pixelSize: Theme.fontLg
                }
                Text {
                    objectName: "updateTitle"
                    text: Tr.t("update.title")
                    color: Theme.primaryForeground
                    font.bold: true
                    font.pixelSize: Theme.fontLg
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.space7
            spacing: Theme.space5

            Text {
                objectName: "updateAvailable"
                Layout.fillWidth: true
                text: Tr.t("update.available", { version: dialog.model.version })
                color: Theme.foreground
                wrapMode: Text.Wrap
            }

            ScrollView { // release notes: small, muted, their own line breaks, scrolling when long
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, Theme.notesHeight)
                visible: dialog.model.notes !== ""
                clip: true
                contentWidth: availableWidth
                Text {
                    objectName: "updateNotes"
                    width: parent.width
                    text: dialog.model.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.mutedForeground
                    font.pixelSize: Theme.fontSm
                }
            }

            ColumnLayout {
                objectName: "updateProgress"
                Layout.fillWidth: true
                visible: dialog.model.busy
                spacing: Theme.space3

                Rectangle { // thin track; the fill has the percent's width, or pulses a third wide
                    Layout.fillWidth: true
                    implicitHeight: Theme.stroke4
                    radius: height / 2
                    color: Theme.muted
                    Rectangle {
                        objectName: "updateProgressFill"
                        height: parent.height
                        radius: parent.radius
                        color: Theme.primary
                        width: dialog.model.percent < 0 ? parent.width / 3
                                                        : parent.width * dialog.model.percent / 100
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
                    font.pixelSize: Theme.fontSm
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
            Layout.leftMargin: Theme.space7
            Layout.rightMargin: Theme.space7
            Layout.bottomMargin: Theme.space7
            spacing: Theme.space4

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
                // Room for the spinner before the label while installing.
                leftPadding: dialog.model.busy ? 2 * Theme.space3 + Theme.iconMd : Theme.space5
                onClicked: dialog.model.install()

                Spinner {
                    objectName: "updateSpinner"
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.space3
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.iconMd
                    height: Theme.iconMd
                    padding: 0
                    running: dialog.model.busy
                    visible: running
                }
            }
        }
    }
}
