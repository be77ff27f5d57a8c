// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A member's card, laid out right to left: the large avatar, the name, the rank pill, the status
// and the time they came in, and a button to talk in private.
Popup {
    id: card
    objectName: "profileCard"

    required property RoomScreen screen
    property var member: ({})
    signal privateChatOpened()

    function show(memberId) {
        member = screen.memberCard(memberId)
        open()
    }

    width: Theme.profileCardWidth
    modal: true
    anchors.centerIn: T.Overlay.overlay
    padding: Theme.space6
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property PresenceStyle presenceStyle: PresenceStyle { status: card.member.status ?? 0 }

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.border
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Accessible.role: Accessible.Dialog
        Accessible.name: card.member.name ?? ""
        spacing: Theme.space4

        AvatarDisc {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Theme.profileAvatarSize
            implicitHeight: Theme.profileAvatarSize
            avatarIndex: card.member.avatarIndex ?? 0
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: card.availableWidth
            text: card.member.name ?? ""
            color: Theme.foreground
            font.pixelSize: Theme.fontXl
            font.bold: true
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        RankPill {
            Layout.alignment: Qt.AlignHCenter
            rank: card.member.rank ?? DisplayRank.Guest
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: Theme.stroke1; color: Theme.border }
        RowLayout {
            spacing: Theme.space2
            Text { text: Tr.t("social.status"); color: Theme.mutedForeground; font.pixelSize: Theme.fontSm }
            Item { Layout.fillWidth: true }
            PresenceBadge { status: card.member.status ?? 0 }
            Text { text: Tr.t(card.presenceStyle.labelKey); color: Theme.foreground; font.pixelSize: Theme.fontSm }
        }
        RowLayout {
            visible: (card.member.since ?? "") !== ""
            spacing: Theme.space2
            Text { text: Tr.t("social.inRoomSince"); color: Theme.mutedForeground; font.pixelSize: Theme.fontSm }
            Item { Layout.fillWidth: true }
            Text { text: card.member.since ?? ""; color: Theme.foreground; font.pixelSize: Theme.fontSm }
        }
        CompactButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.space2
            text: Tr.t("social.privateChat")
            onClicked: {
                card.screen.openPrivateChat(card.member.memberId)
                card.close()
                card.privateChatOpened()
            }
        }
    }
}
