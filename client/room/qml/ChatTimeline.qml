// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.qmlmodels
import Tarnwick.Foundation
import Tarnwick.Room

// The chat: the Everyone tab's welcome and entries, or the selected private chat's lines, over the
// room's backdrop. It follows new entries while the reader is at the bottom.
Item {
    id: chat

    required property RoomScreen screen
    readonly property bool everyone: screen.selectedChat === ""

    ChatBackdrop {
        anchors.fill: parent
        kind: chat.screen.backdropKind
        fill: chat.screen.backdropFill
        angle: chat.screen.backdropAngle
        stops: chat.screen.backdropStops
    }

    ScrollFollow { id: follow }

    ListView {
        id: list
        objectName: "timeline"

        // Set while the list moves itself, so only the reader's own scrolling decides the rule.
        property bool placing: false

        function toEnd() {
            if (!follow.atBottom)
                return
            placing = true
            positionViewAtEnd()
            placing = false
        }

        anchors.fill: parent
        clip: true
        model: chat.everyone ? chat.screen.timeline : chat.screen.privateLines
        spacing: Theme.space1
        topMargin: Theme.space2
        bottomMargin: Theme.space2
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        ScrollBar.vertical: ScrollBar {}

        header: chat.everyone ? welcome : null
        delegate: chat.screen.modern ? modernChooser : classicChooser

        onContentYChanged: {
            // Before the list has a size, its first layout moves it: that is no reader's scroll.
            if (!placing && height > 0)
                follow.scrolled(contentHeight + originY + bottomMargin - contentY - height)
        }
        onCountChanged: toEnd()
    }

    // A tab switch puts the reader at the end of the tab chosen.
    property string shownChat: ""
    Connections {
        target: chat.screen
        function onChatsChanged() {
            if (chat.screen.selectedChat !== chat.shownChat) {
                chat.shownChat = chat.screen.selectedChat
                follow.tabSelected()
                list.toEnd()
            }
        }
    }

    Component {
        id: welcome
        WelcomeBlock {
            width: ListView.view.width
            screen: RoomWindow.screen
        }
    }

    DelegateChooser {
        id: classicChooser
        role: "kind"
        DelegateChoice { roleValue: 0; ClassicLine { screen: RoomWindow.screen } }
        DelegateChoice { roleValue: 1; AnnouncementBand {} }
        DelegateChoice { roleValue: 2; NoticeBand {} }
    }
    DelegateChooser {
        id: modernChooser
        role: "kind"
        DelegateChoice { roleValue: 0; ModernLine { screen: RoomWindow.screen } }
        DelegateChoice { roleValue: 1; AnnouncementBand {} }
        DelegateChoice { roleValue: 2; NoticeBand {} }
    }

    PictureViewer {
        id: viewer
        screen: chat.screen
    }
    Connections {
        target: chat.screen
        function onPictureOpened(imageId, author) { viewer.show(imageId, author) }
    }
}
