// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The user's own camera while it is on: the title with the answer policy and the button that turns
// the camera off; the user's video on the start half; the requests to watch and the viewers on
// the other.
Rectangle {
    id: panel

    required property CameraViews cameras
    required property VoiceController voice

    visible: cameras.cameraOn
    implicitHeight: visible ? header.height + Theme.webcamPanelHeight : 0
    color: Theme.roomBack

    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.controlMd

        Text {
            anchors { left: parent.left; leftMargin: Theme.space3; verticalCenter: parent.verticalCenter }
            text: Tr.t("social.webcam")
            color: Theme.roomBackForeground
            font.pixelSize: Theme.fontSm
            font.bold: true
        }
        Row {
            anchors { right: parent.right; rightMargin: Theme.space2; verticalCenter: parent.verticalCenter }
            spacing: Theme.space2

            CompactButton {
                id: policyButton
                objectName: "policyButton"
                filled: false
                text: panel.cameras.policyLabel + "  ▾"
                onClicked: policyMenu.popup(policyButton, 0, policyButton.height)
            }
            GlyphButton {
                objectName: "closeWebcam"
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.t("social.closeWebcam")
                onClicked: panel.voice.toggleCamera()
                contentItem: Item {
                    CloseCross { anchors.centerIn: parent; color: Theme.roomBackForeground }
                }
            }
        }
        ThemedMenu {
            id: policyMenu
            objectName: "policyMenu"
            Instantiator {
                model: panel.cameras.policyChoices
                delegate: MenuEntry {
                    required property var modelData
                    text: modelData.label
                    current: panel.cameras.policy === modelData.value
                    onTriggered: panel.cameras.policy = modelData.value
                }
                onObjectAdded: (index, object) => policyMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => policyMenu.removeItem(object)
            }
        }
    }

    Rectangle { // the user's own video
        id: own
        anchors { left: parent.left; top: header.bottom; bottom: parent.bottom; margins: Theme.space2 }
        width: (panel.width - 3 * Theme.space2) / 2
        color: Theme.videoBackdrop
        radius: Theme.radiusSm
        clip: true

        VideoView {
            id: ownOutput
            anchors.fill: parent
        }
        VideoFeed {
            voice: panel.voice
            participantId: RoomWindow.session.meId
            videoSink: ownOutput.videoSink
        }
    }

    Flickable {
        anchors { left: own.right; right: parent.right; top: header.bottom; bottom: parent.bottom; margins: Theme.space2 }
        contentHeight: lists.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: lists
            width: parent.width
            spacing: Theme.space1

            Text {
                visible: panel.cameras.requests.count > 0
                text: Tr.t("social.requests")
                color: Theme.roomBackForeground
                font.pixelSize: Theme.fontXs
                font.bold: true
            }
            Repeater {
                model: panel.cameras.requests
                delegate: Item {
                    id: request
                    required property string memberId
                    required property string name
                    width: lists.width
                    height: Theme.controlSm

                    Text {
                        anchors { left: parent.left; right: answers.left; rightMargin: Theme.space1; verticalCenter: parent.verticalCenter }
                        text: request.name
                        elide: Text.ElideRight
                        color: Theme.roomBackForeground
                        font.pixelSize: Theme.fontSm
                    }
                    Row {
                        id: answers
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        spacing: Theme.space1
                        CompactButton {
                            text: Tr.t("social.accept")
                            horizontalPadding: Theme.space2
                            onClicked: panel.cameras.accept(request.memberId)
                        }
                        CompactButton {
                            text: Tr.t("social.reject")
                            filled: false
                            horizontalPadding: Theme.space2
                            onClicked: panel.cameras.reject(request.memberId)
                        }
                    }
                }
            }
            Text {
                text: panel.cameras.viewersTitle
                color: Theme.roomBackForeground
                font.pixelSize: Theme.fontXs
                font.bold: true
            }
            Text {
                visible: panel.cameras.viewers.count === 0
                text: Tr.t("social.noViewers")
                color: Theme.mutedForeground
                font.pixelSize: Theme.fontSm
            }
            Repeater {
                model: panel.cameras.viewers
                delegate: Item {
                    id: viewer
                    required property string memberId
                    required property string name
                    width: lists.width
                    height: Theme.controlSm

                    Text {
                        anchors { left: parent.left; right: kick.left; rightMargin: Theme.space1; verticalCenter: parent.verticalCenter }
                        text: viewer.name
                        elide: Text.ElideRight
                        color: Theme.roomBackForeground
                        font.pixelSize: Theme.fontSm
                    }
                    CompactButton {
                        id: kick
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: Tr.t("social.kickViewer")
                        filled: false
                        horizontalPadding: Theme.space2
                        onClicked: panel.cameras.kick(viewer.memberId)
                    }
                }
            }
        }
    }
    Rectangle { // the panel's lower edge
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.stroke1
        color: Theme.roomBorder
    }
}
