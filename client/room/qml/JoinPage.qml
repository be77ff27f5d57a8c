// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The join window's page: how to enter, the name and passwords, the avatar, the status line and
// the buttons. Every rule is the form's; the page keeps the window as tall as its content.
Item {
    id: page
    objectName: "joinPage"

    readonly property JoinForm form: JoinWindow.form
    property bool choosingAvatar: false

    function fit() {
        const bottom = recent.visible ? nameRow.mapToItem(page, 0, recent.y + recent.height).y : 0
        JoinWindow.fitContent(body.implicitHeight + 2 * body.anchors.margins, bottom)
    }

    Component.onCompleted: fit()

    Connections {
        target: page.form
        function onFocusNameRequested() { nameField.forceActiveFocus() }
    }

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.margins: Theme.space6
        spacing: Theme.space5
        enabled: page.form !== null
        onImplicitHeightChanged: page.fit()

        Rectangle { // the window's mark: a speech bubble on a round badge
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Theme.controlLg
            implicitHeight: Theme.controlLg
            radius: height / 2
            color: Theme.primary
            Text {
                anchors.centerIn: parent
                text: "\u{1F4AC}"
                font.family: Theme.emojiFamily
                font.pixelSize: Theme.fontLg
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.space4
            enabled: !page.form.busy
            Repeater {
                model: [
                    { mode: JoinForm.Guest, key: "join.guest" },
                    { mode: JoinForm.Member, key: "join.member" },
                    { mode: JoinForm.Registered, key: "join.registered" }
                ]
                delegate: RadioButton {
                    id: modeChoice
                    required property var modelData
                    text: Tr.t(modeChoice.modelData.key)
                    checked: page.form.mode === modeChoice.modelData.mode
                    onToggled: page.form.mode = modeChoice.modelData.mode
                    palette.windowText: Theme.foreground
                    palette.base: Theme.background
                    palette.text: Theme.primary
                    palette.mid: Theme.input
                }
            }
        }

        RowLayout {
            spacing: Theme.space5

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: Theme.space3
                rowSpacing: Theme.space3
                enabled: !page.form.busy

                Text {
                    text: Tr.t("join.username") + " :"
                    color: Theme.foreground
                }
                RowLayout {
                    id: nameRow
                    spacing: Theme.space1
                    FormField {
                        id: nameField
                        objectName: "nameField"
                        Layout.fillWidth: true
                        focus: true
                        placeholderText: Tr.t("join.username")
                        Accessible.name: Tr.t("join.username")
                        maximumLength: page.form.nameInputLength
                        invalid: page.form.errorField === JoinForm.Name
                        text: page.form.username
                        onTextEdited: page.form.username = text
                        Keys.onReturnPressed: page.form.join()
                        Keys.onEnterPressed: page.form.join()
                    }
                    GlyphButton {
                        id: recentButton
                        objectName: "recentButton"
                        text: Tr.t("join.recentNames")
                        glyph: "\u25BE"
                        pressedState: recent.visible
                        onClicked: recent.visible ? recent.close() : recent.open()
                    }
                }

                Text {
                    visible: page.form.mode !== JoinForm.Guest
                    text: (page.form.mode === JoinForm.Registered ? Tr.t("join.rootPassword") : Tr.t("join.password")) + " :"
                    color: Theme.foreground
                }
                FormField {
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    visible: page.form.mode !== JoinForm.Guest
                    echoMode: TextInput.Password
                    placeholderText: page.form.mode === JoinForm.Registered ? Tr.t("join.rootPassword") : Tr.t("join.password")
                    Accessible.name: placeholderText
                    maximumLength: page.form.passwordInputLength
                    invalid: page.form.errorField === JoinForm.Password
                    text: page.form.password
                    onTextEdited: page.form.password = text
                    Keys.onReturnPressed: page.form.join()
                    Keys.onEnterPressed: page.form.join()
                }

                Text {
                    visible: page.form.mode === JoinForm.Registered
                    text: Tr.t("join.roomPassword") + " :"
                    color: Theme.foreground
                }
                FormField {
                    objectName: "roomPasswordField"
                    Layout.fillWidth: true
                    visible: page.form.mode === JoinForm.Registered
                    echoMode: TextInput.Password
                    placeholderText: Tr.t("join.roomPassword")
                    Accessible.name: placeholderText
                    maximumLength: page.form.passwordInputLength
                    invalid: page.form.errorField === JoinForm.RoomPassword
                    text: page.form.roomPassword
                    onTextEdited: page.form.roomPassword = text
                    Keys.onReturnPressed: page.form.join()
                    Keys.onEnterPressed: page.form.join()
                }
            }

            ColumnLayout { // the avatar box
                Layout.alignment: Qt.AlignTop
                spacing: Theme.space2
                enabled: !page.form.busy

                AbstractButton {
                    id: avatarButton
                    objectName: "avatarButton"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: Theme.icon2xl
                    implicitHeight: Theme.icon2xl
                    text: Tr.t("join.chooseAvatar")
                    Accessible.name: text
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    onClicked: page.choosingAvatar = !page.choosingAvatar
                    HoverTip { text: avatarButton.text }
                    background: Rectangle {
                        radius: height / 2
                        color: page.choosingAvatar ? Theme.accent : Theme.muted
                        border.width: avatarButton.visualFocus || page.choosingAvatar ? Theme.stroke2 : 0
                        border.color: Theme.ring
                    }
                    contentItem: Item {
                        AvatarDisc {
                            anchors.centerIn: parent
                            width: parent.width - 2 * Theme.space1
                            height: width
                            avatarIndex: page.form.avatarIndex
                        }
                    }
                }
                RowLayout {
                    spacing: Theme.space1
                    GlyphButton {
                        objectName: "previousAvatar"
                        text: Tr.t("join.previousAvatar")
                        glyph: "\u25C2"
                        onClicked: page.form.previousAvatar()
                    }
                    GlyphButton {
                        objectName: "nextAvatar"
                        text: Tr.t("join.nextAvatar")
                        glyph: "\u25B8"
                        onClicked: page.form.nextAvatar()
                    }
                }
            }
        }

        RowLayout { // the status line
            objectName: "statusLine"
            Layout.fillWidth: true
            spacing: Theme.space2
            Text {
                visible: page.form.statusKind === JoinForm.Error
                text: "\u26A0"
                color: Theme.destructive
                font.pixelSize: Theme.fontMd
            }
            Text {
                Layout.fillWidth: true
                text: page.form.statusText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                font.bold: page.form.statusKind === JoinForm.Information
                color: page.form.statusKind === JoinForm.Error ? Theme.destructive
                     : page.form.statusKind === JoinForm.Information ? Theme.successText
                     : Theme.mutedForeground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        GridView { // every avatar, five to a row, scrolling beyond three rows
            id: avatarGrid
            objectName: "avatarGrid"
            Layout.fillWidth: true
            // Half a row more than three shows that the grid scrolls.
            Layout.preferredHeight: cellHeight * 3.5
            visible: page.choosingAvatar
            enabled: !page.form.busy
            clip: true
            cellWidth: width / 5
            cellHeight: Theme.controlLg
            model: JoinWindow.avatarCount
            ScrollBar.vertical: ScrollBar {}
            delegate: AbstractButton {
                id: choice
                required property int index
                width: avatarGrid.cellWidth
                height: avatarGrid.cellHeight
                text: Tr.t("join.chooseAvatar")
                Accessible.name: text
                hoverEnabled: true
                onClicked: page.form.chooseAvatar(choice.index)
                background: Rectangle {
                    anchors.centerIn: parent
                    width: Theme.controlLg
                    height: width
                    radius: height / 2
                    color: "transparent"
                    border.width: choice.index === page.form.avatarIndex ? Theme.stroke2
                                : choice.hovered ? Theme.stroke1 : 0
                    border.color: choice.index === page.form.avatarIndex ? Theme.primary : Theme.border
                }
                contentItem: Item {
                    AvatarDisc {
                        anchors.centerIn: parent
                        width: Theme.controlMd
                        height: width
                        avatarIndex: choice.index
                    }
                }
            }
        }

        RowLayout { // the bottom bar
            Layout.fillWidth: true
            spacing: Theme.space2
            GlyphButton {
                objectName: "saveAccount"
                text: Tr.t("join.saveAccount")
                glyph: "\u{1F4BE}"
                emoji: true
                enabled: !page.form.busy
                onClicked: page.form.saveAccount()
            }
            GlyphButton {
                objectName: "deleteAccount"
                text: Tr.t("join.deleteAccount")
                glyph: "\u{1F5D1}"
                emoji: true
                enabled: !page.form.busy
                onClicked: page.form.deleteAccount()
            }
            CompactButton {
                visible: page.form.mode === JoinForm.Registered
                filled: false
                text: Tr.t("join.buyUsername")
                onClicked: JoinWindow.buyNickname()
            }
            Item { Layout.fillWidth: true }
            CompactButton {
                objectName: "cancelButton"
                filled: false
                text: Tr.t("common.cancel")
                enabled: page.form.cancelEnabled
                onClicked: page.form.cancel()
            }
            CompactButton {
                objectName: "joinButton"
                text: Tr.t("join.join")
                enabled: !page.form.busy
                onClicked: page.form.join()
                Spinner {
                    anchors.centerIn: parent
                    width: parent.height
                    height: parent.height
                    color: Theme.primaryForeground
                    visible: page.form.sending
                    running: visible
                }
            }
        }
    }

    Popup { // the recent names of the current mode
        id: recent
        objectName: "recentNames"
        parent: nameRow
        y: nameRow.height + Theme.space1
        width: nameRow.width
        padding: Theme.space2
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onVisibleChanged: page.fit()
        onHeightChanged: page.fit()

        background: Rectangle {
            radius: Theme.radiusSm
            color: Theme.surface
            border.color: Theme.border
        }
        Column {
            width: recent.availableWidth
            spacing: 0
            Text {
                visible: page.form.recentAccounts.length === 0
                width: parent.width
                padding: Theme.space3
                text: Tr.t("join.noSavedAccounts")
                color: Theme.mutedForeground
            }
            Repeater {
                model: page.form.recentAccounts
                delegate: MenuEntry {
                    id: recentEntry
                    required property var modelData
                    required property int index
                    width: recent.availableWidth
                    text: recentEntry.modelData.name
                    AvatarDisc {
                        anchors { left: parent.left; leftMargin: Theme.space3; verticalCenter: parent.verticalCenter }
                        width: Theme.iconMd
                        height: width
                        avatarIndex: recentEntry.modelData.avatarIndex
                    }
                    onClicked: {
                        page.form.pickRecent(recentEntry.index)
                        recent.close()
                    }
                }
            }
        }
    }
}
