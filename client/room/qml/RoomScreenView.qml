// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The room screen: on the left the user's header row, the status line, the members list and the
// voice bar; on the right the camera strip, the chat with its tabs, and the chat bar.
Item {
    id: view

    required property RoomScreen screen

    Item {
        id: column
        objectName: "leftColumn"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: Math.max(Theme.roomColumnMinWidth,
                        Math.min(Theme.roomColumnWidth, view.width * Theme.roomColumnMaxShare))

        MeHeader {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            screen: view.screen
        }
        StatusLine {
            id: statusLine
            anchors { left: parent.left; right: parent.right; top: header.bottom }
            screen: view.screen
        }
        MembersList {
            anchors { left: parent.left; right: parent.right; top: statusLine.bottom; bottom: voiceBar.top }
            screen: view.screen
            onMentionRequested: (text) => composer.insertMention(text)
            onPrivateChatOpened: composer.focusField()
        }
        VoiceBar {
            id: voiceBar
            objectName: "voiceBar"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            voice: view.screen.voice
        }
        Rectangle { // the column's inner edge
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: Theme.stroke1
            color: Theme.roomBorder
        }
    }

    Item {
        id: right
        anchors { left: column.right; right: parent.right; top: parent.top; bottom: parent.bottom }

        CameraStrip {
            id: cameraStrip
            objectName: "cameraStrip"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: implicitHeight
            cameras: view.screen.cameras
            voice: view.screen.voice
        }
        ChatTabs {
            id: tabs
            anchors { left: parent.left; right: parent.right; top: cameraStrip.bottom }
            screen: view.screen
        }
        WebcamPanel {
            id: webcam
            objectName: "webcamPanel"
            anchors { left: parent.left; right: parent.right; top: tabs.bottom }
            height: implicitHeight
            cameras: view.screen.cameras
            voice: view.screen.voice
        }
        ChatTimeline {
            anchors { left: parent.left; right: parent.right; top: webcam.bottom; bottom: composer.top }
            screen: view.screen
        }
        ComposerBar {
            id: composer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            screen: view.screen
        }
    }
}
