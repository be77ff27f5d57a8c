// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// Everyone in the room in the members list's order: avatar, name in the rank's colour with the
// typing, room-audio, muted and ignored marks, the microphone or hand column, the camera or status
// column and the rank icon. A click selects a row, a double click opens a private chat, a right
// click the row's menu.
ListView {
    id: list
    objectName: "membersList"

    required property RoomScreen screen
    /// "@name " to put at the composer's caret.
    signal mentionRequested(string text)
    /// A private chat was opened from a row; the composer takes the focus.
    signal privateChatOpened()

    function openMenu(memberId, item, x, y) {
        list.screen.selectMember(memberId)
        if (list.screen.isOwn(memberId)) {
            ownMenu.popup(item, x, y)
        } else {
            otherMenu.card = list.screen.memberCard(memberId)
            otherMenu.popup(item, x, y)
        }
    }

    clip: true
    model: list.screen.members
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    ScrollBar.vertical: ScrollBar {}

    delegate: Rectangle {
        id: row

        required property int index
        required property string memberId
        required property string name
        required property int avatarIndex
        required property int displayRank
        required property int status
        required property bool speaking
        required property bool hasMic
        required property int handNumber
        required property bool hasCamera
        required property int camera
        required property string cameraTitle
        required property bool speakerMuted
        required property bool typing
        required property bool muted
        required property bool ignored
        required property bool isMe

        readonly property RankStyle rankStyle: RankStyle { rank: row.displayRank }
        readonly property bool selected: list.screen.selectedMember === row.memberId

        width: ListView.view.width
        implicitHeight: Theme.memberAvatarSize + Theme.space2
        color: row.hasMic ? Theme.micRow : row.isMe ? Theme.ownRow : "transparent"
        border.width: row.selected ? Theme.stroke1 : 0
        border.color: Theme.ring
        radius: Theme.radiusSm
        opacity: row.ignored ? Theme.dimmedOpacity : 1
        Accessible.role: Accessible.ListItem
        Accessible.name: row.name
        Accessible.selected: row.selected

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    list.openMenu(row.memberId, row, mouse.x, mouse.y)
                else
                    list.screen.selectMember(row.memberId)
            }
            onDoubleClicked: (mouse) => {
                if (mouse.button === Qt.LeftButton && !row.isMe) {
                    list.screen.openPrivateChat(row.memberId)
                    list.privateChatOpened()
                }
            }
        }

        AvatarDisc {
            id: avatar
            anchors { left: parent.left; leftMargin: Theme.space2; verticalCenter: parent.verticalCenter }
            width: Theme.memberAvatarSize
            height: Theme.memberAvatarSize
            avatarIndex: row.avatarIndex
        }

        Row { // the name and its marks
            anchors {
                left: avatar.right; leftMargin: Theme.space2
                right: columns.left; rightMargin: Theme.space2
                verticalCenter: parent.verticalCenter
            }
            spacing: Theme.space1
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - marks.width - parent.spacing)
                text: row.name
                color: row.rankStyle.nameColour
                font.pixelSize: Theme.fontBase
                font.weight: row.rankStyle.boldName ? Font.Bold : Font.Medium
                elide: Text.ElideRight
            }
            Row {
                id: marks
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.space1
                Mark { visible: row.typing; name: "typing"; pulse: true; text: Tr.t("social.typing") }
                Mark { visible: row.speakerMuted; name: "speaker-off"; text: Tr.t("social.speakerMuted") }
                Mark { visible: row.muted; name: "mic-off"; text: Tr.t("members.muted") }
                Mark { visible: row.ignored; name: "eye-off"; text: Tr.t("social.ignore") }
            }
        }

        Row {
            id: columns
            anchors { right: parent.right; rightMargin: Theme.space2; verticalCenter: parent.verticalCenter }
            spacing: Theme.space2

            Item { // the microphone or the hand
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconMd
                height: Theme.iconMd
                Mark {
                    anchors.centerIn: parent
                    visible: row.hasMic
                    name: "mic"
                    pulse: row.speaking
                    text: Tr.t("members.speaking")
                }
                Row {
                    anchors.centerIn: parent
                    visible: !row.hasMic && row.handNumber > 0
                    Mark { name: "hand"; text: Tr.t("members.handRaised") }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.handNumber
                        color: Theme.warning
                        font.pixelSize: Theme.fontXs
                        font.bold: true
                    }
                }
            }
            Item { // the camera or the status
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconMd
                height: Theme.iconMd
                Mark { // the user's own camera: a plain sign
                    anchors.centerIn: parent
                    visible: row.hasCamera && row.isMe
                    name: "camera"
                    text: row.cameraTitle
                }
                AbstractButton { // someone else's camera: watch it, or stop
                    id: watchButton
                    objectName: "watchCamera"
                    anchors.centerIn: parent
                    width: Theme.iconMd + Theme.space1
                    height: width
                    visible: row.hasCamera && !row.isMe
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: row.cameraTitle
                    onClicked: list.screen.cameras.toggleWatching(row.memberId)
                    background: Rectangle {
                        radius: Theme.radiusSm
                        color: row.camera === MemberCamera.Watching ? Theme.accent
                             : watchButton.hovered ? Theme.muted : "transparent"
                    }
                    contentItem: Item {
                        Mark {
                            anchors.centerIn: parent
                            name: row.camera === MemberCamera.Watching ? "camera-on"
                                : row.camera === MemberCamera.Pending ? "camera-wait" : "camera"
                            pulse: row.camera === MemberCamera.Pending
                            text: row.cameraTitle
                        }
                    }
                }
                PresenceBadge {
                    anchors.centerIn: parent
                    visible: !row.hasCamera && row.status !== PresenceStatus.Available
                    status: row.status
                }
            }
            RankIcon {
                anchors.verticalCenter: parent.verticalCenter
                rank: row.displayRank
            }
        }
    }

    ThemedMenu { // the user's own row
        id: ownMenu
        objectName: "ownMenu"
        onAboutToShow: list.placeAdminMenu(ownMenu, list.screen.memberCard(list.screen.selectedMember))
        StatusMenu {
            title: Tr.t("social.status")
            screen: list.screen
        }
    }

    // The admin submenu's items come with moderation; the submenu is there for staff only.
    ThemedMenu {
        id: adminMenu
        title: Tr.t("selfMenu.adminMenu")
        property string name
        /// The row menu it is placed in, if any: one submenu serves both row menus.
        property Menu host: null
        MenuHeading { text: Tr.t("members.actionsFor", { name: adminMenu.name }) }
    }

    function placeAdminMenu(menu, card) {
        adminMenu.name = card.name ?? ""
        if (adminMenu.host !== null && (adminMenu.host !== menu || !card.moderator)) {
            adminMenu.host.removeMenu(adminMenu)
            adminMenu.host = null
        }
        if (card.moderator && adminMenu.host === null) {
            menu.addMenu(adminMenu)
            adminMenu.host = menu
        }
    }

    ThemedMenu { // someone else's row
        id: otherMenu
        objectName: "memberMenu"

        property var card: ({})

        MenuEntry {
            text: Tr.t("social.privateChat")
            picture: "qrc:/tarnwick/marks/speech.svg"
            onTriggered: {
                list.screen.openPrivateChat(otherMenu.card.memberId)
                list.privateChatOpened()
            }
        }
        MenuEntry {
            objectName: "cameraItem"
            text: otherMenu.card.cameraItem ?? Tr.t("social.watchCamera")
            picture: "qrc:/tarnwick/marks/camera.svg"
            enabled: otherMenu.card.hasCamera === true
            onTriggered: list.screen.cameras.toggleWatching(otherMenu.card.memberId)
        }
        MenuEntry {
            text: Tr.t("social.viewProfile")
            visible: otherMenu.card.guest === false
            height: visible ? implicitHeight : 0
            onTriggered: profile.show(otherMenu.card.memberId)
        }
        MenuEntry {
            text: otherMenu.card.name ?? ""
            picture: "qrc:/tarnwick/marks/at.svg"
            Accessible.name: Tr.t("social.mention") + " " + text
            onTriggered: list.mentionRequested(list.screen.mentionOf(otherMenu.card.memberId))
        }
        MenuEntry {
            text: otherMenu.card.ignored ? Tr.t("social.unignore") : Tr.t("social.ignore")
            picture: "qrc:/tarnwick/marks/eye-off.svg"
            onTriggered: list.screen.toggleIgnore(otherMenu.card.memberId)
        }
        MenuLine { visible: otherMenu.card.moderator === true; height: visible ? implicitHeight : 0 }
        onAboutToShow: list.placeAdminMenu(otherMenu, otherMenu.card)
    }

    ProfileCard {
        id: profile
        screen: list.screen
        onPrivateChatOpened: list.privateChatOpened()
    }
}
