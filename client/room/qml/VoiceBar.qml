// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The voice bar at the foot of the members column: the mic (or the hand), the camera, the room's audio, and
// while a turn runs its time with the level meter beneath.
Rectangle {
    id: bar

    required property VoiceController voice

    implicitHeight: Theme.controlLg + Theme.space3 + 2 * Theme.space2
    color: Theme.roomBack

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.stroke1
        color: Theme.roomBorder
    }

    Row {
        anchors { left: parent.left; leftMargin: Theme.space2; verticalCenter: parent.verticalCenter }
        spacing: Theme.space2

        VoiceButton {
            objectName: "micButton"
            text: bar.voice.micLabel
            tip: bar.voice.micTooltip
            accessibleName: Tr.t("voice.mic")
            enabled: bar.voice.micEnabled
            on: bar.voice.micPressed
            alert: bar.voice.mic === VoiceController.Muted
            busy: bar.voice.micIcon === VoiceController.Spinner
            dimmed: bar.voice.micIcon === VoiceController.MicOffDimmed
            mark: {
                switch (bar.voice.micIcon) {
                case VoiceController.Hand: return "hand"
                case VoiceController.Warning: return "warning"
                case VoiceController.MicOn: return "mic"
                default: return "mic-off"
                }
            }
            onClicked: bar.voice.clickMic()
        }
        VoiceButton {
            objectName: "cameraButton"
            text: Tr.t("voice.camera")
            tip: bar.voice.cameraTooltip
            enabled: bar.voice.cameraEnabled
            on: bar.voice.cameraPressed
            busy: bar.voice.cameraBusy
            mark: bar.voice.cameraPressed ? "camera-on" : "camera"
            onClicked: bar.voice.toggleCamera()
        }
        VoiceButton {
            objectName: "speakerButton"
            text: Tr.t("voice.mute")
            tip: bar.voice.speakerTooltip
            on: bar.voice.speakerMuted
            alert: bar.voice.speakerMuted
            mark: "speaker-off"
            onClicked: bar.voice.toggleSpeaker()
        }
    }

    Column {
        objectName: "turn"
        anchors { right: parent.right; rightMargin: Theme.space3; verticalCenter: parent.verticalCenter }
        spacing: Theme.space1
        visible: bar.voice.turnRunning

        Text {
            anchors.right: parent.right
            text: bar.voice.turnText
            color: bar.voice.turnEnding ? Theme.destructive : Theme.roomBackForeground
            font.pixelSize: Theme.fontSm
            HoverTip { text: bar.voice.turnTooltip }
        }
        Rectangle {
            objectName: "levelMeter"
            width: Theme.controlXl
            height: Theme.space1
            radius: height / 2
            color: Theme.muted
            Accessible.role: Accessible.ProgressBar
            Accessible.name: Tr.t("voice.micLevel")

            Rectangle {
                width: parent.width * bar.voice.meter
                height: parent.height
                radius: parent.radius
                color: Theme.primary
            }
        }
    }

    // The meter reads the level once per display frame while the mic is on.
    FrameAnimation {
        running: bar.voice.turnRunning
        onTriggered: bar.voice.advanceMeter()
    }
}
