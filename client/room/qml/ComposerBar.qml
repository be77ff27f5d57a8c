// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import QtQml.Models
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The chat bar, a room frame: the smiley button, the saved lines button with the text field, and
// Send. Every rule is the composer's; this only passes keys, the caret and the focus.
Rectangle {
    id: bar
    objectName: "composer"

    required property RoomScreen screen
    readonly property Composer composer: screen.composer

    /// "@name " from the members list: into the public chat, at the caret.
    function insertMention(text) {
        screen.selectChat("")
        insert(text)
    }
    function insert(text) {
        const caret = composer.insert(text, field.activeFocus, field.selectionStart, field.selectionEnd)
        field.cursorPosition = caret
    }
    function focusField() {
        field.forceActiveFocus()
    }

    implicitHeight: Theme.composerHeight
    color: Theme.roomFrame

    Gloss { anchors.fill: parent }
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.stroke1
        color: Theme.roomBorder
    }

    Connections {
        target: bar.composer
        function onFocusRequested() { field.forceActiveFocus() }
        function onTextChanged() {
            if (field.text !== bar.composer.text)
                field.text = bar.composer.text
        }
    }

    Row {
        id: content
        anchors { fill: parent; leftMargin: Theme.space3; rightMargin: Theme.space3 }
        spacing: Theme.space2

        AbstractButton { // the smiley button: a drawn yellow face
            id: smileyButton
            objectName: "smileyButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.screen.smileys
            width: Theme.controlMd
            height: Theme.controlMd
            hoverEnabled: true
            text: Tr.t("composer.emoji")
            Accessible.role: Accessible.Button
            Accessible.name: text
            HoverTip { text: smileyButton.text }
            onClicked: picker.opened ? picker.close() : picker.open()

            background: Rectangle {
                radius: width / 2
                color: smileyButton.hovered ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
            }
            contentItem: Item {}
            Rectangle {
                    id: face
                    anchors.centerIn: parent
                    width: Theme.iconLg
                    height: width
                    radius: width / 2
                    color: Theme.smileyFace
                    border.color: Qt.darker(Theme.smileyFace, 1.35)
                    border.width: Theme.stroke1
                    Repeater {
                        model: 2
                        Rectangle {
                            required property int index
                            x: face.width * (index === 0 ? 0.3 : 0.6)
                            y: face.height * 0.32
                            width: face.width * 0.12
                            height: face.height * 0.16
                            radius: width / 2
                            color: "#3f2d00"
                        }
                    }
                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: "#3f2d00"
                            strokeWidth: Theme.stroke2
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            startX: face.width * 0.28
                            startY: face.height * 0.6
                            PathQuad {
                                x: face.width * 0.72
                                y: face.height * 0.6
                                controlX: face.width * 0.5
                                controlY: face.height * 0.86
                            }
                        }
                    }
            }
        }

        Rectangle { // the input group: saved lines and the field
            id: group
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - (smileyButton.visible ? smileyButton.width + content.spacing : 0)
                   - send.width - content.spacing
            height: Theme.controlMd
            radius: Theme.radiusMd
            color: field.enabled ? Theme.background : Theme.muted
            border.width: field.activeFocus ? Theme.stroke2 : Theme.stroke1
            border.color: field.activeFocus ? Theme.ring : Theme.input

            AbstractButton {
                id: savedButton
                objectName: "savedLinesButton"
                anchors { left: parent.left; leftMargin: Theme.space1; verticalCenter: parent.verticalCenter }
                width: Theme.controlSm
                height: Theme.controlSm
                hoverEnabled: true
                text: Tr.t("savedMessages.title")
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: text
                HoverTip { text: savedButton.text }
                onClicked: savedMenu.popup(savedButton, 0, -savedMenu.implicitHeight - Theme.space2)
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: Theme.savedBadge
                    opacity: savedButton.hovered ? 1 : 0.88
                }
                contentItem: Item {
                    Mark { anchors.centerIn: parent; name: "saved"; size: Theme.iconXs }
                }
            }

            TextField {
                id: field
                objectName: "composerField"
                anchors { left: savedButton.right; right: parent.right; top: parent.top; bottom: parent.bottom }
                leftPadding: Theme.space2
                rightPadding: Theme.space3
                maximumLength: 500
                color: Theme.foreground
                placeholderText: bar.composer.placeholder
                placeholderTextColor: Theme.mutedForeground
                selectionColor: Theme.primary
                selectedTextColor: Theme.primaryForeground
                font.pixelSize: Theme.fontBase
                background: null
                Accessible.name: placeholderText
                onTextEdited: bar.composer.edit(text)
                // Enter sends; Shift+Enter and Enter inside an input method's composition do not.
                function enter(event) {
                    if ((event.modifiers & Qt.ShiftModifier) || field.inputMethodComposing)
                        event.accepted = false
                    else
                        bar.composer.send()
                }
                Keys.onReturnPressed: (event) => field.enter(event)
                Keys.onEnterPressed: (event) => field.enter(event)
            }
        }

        AbstractButton {
            id: send
            objectName: "sendButton"
            anchors.verticalCenter: parent.verticalCenter
            height: Theme.controlMd
            width: sendRow.implicitWidth + 2 * Theme.space4
            enabled: bar.composer.canSend
            hoverEnabled: true
            text: Tr.t("common.send")
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: bar.composer.send()
            background: Rectangle {
                radius: Theme.radiusMd
                color: Theme.success
                opacity: send.enabled ? (send.pressed ? Theme.pressedOpacity : 1) : Theme.dimmedOpacity
            }
            contentItem: Item {}
            Row {
                    id: sendRow
                    anchors.centerIn: parent
                    spacing: Theme.space2
                    Mark { anchors.verticalCenter: parent.verticalCenter; name: "send"; size: Theme.iconXs }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: send.text
                        color: "white"
                        font.pixelSize: Theme.fontSm
                        font.weight: Font.DemiBold
                    }
            }
        }
    }

    SmileyPicker {
        id: picker
        x: Theme.space3
        y: -height - Theme.space2
        screen: bar.screen
        onPicked: (smiley) => bar.insert(smiley)
    }

    ThemedMenu {
        id: savedMenu
        objectName: "savedLinesMenu"

        Instantiator {
            model: bar.screen.savedChoices
            delegate: MenuEntry {
                required property string modelData
                text: modelData
                onTriggered: bar.insert(modelData)
            }
            onObjectAdded: (index, object) => savedMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => savedMenu.removeItem(object)
        }
        MenuLine { visible: bar.screen.savedChoices.length > 0; height: visible ? implicitHeight : 0 }
        MenuEntry {
            text: Tr.t("savedMessages.edit")
            onTriggered: savedDialog.open()
        }
    }

    SavedLinesDialog {
        id: savedDialog
        screen: bar.screen
    }
}
