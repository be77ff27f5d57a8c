// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The strip above the chat, a room frame: Everyone, then a tab per private chat in the order they
// were opened, with its unread badge and close button. The selected tab is drawn to the front.
Rectangle {
    id: strip
    objectName: "chatTabs"

    required property RoomScreen screen

    implicitHeight: Theme.controlLg
    color: Theme.roomFrame

    Gloss { anchors.fill: parent }

    component Tab: AbstractButton {
        id: tab
        property bool selected: false
        property int unread: 0
        property string mark
        default property alias extra: trailing.data

        implicitHeight: strip.height - Theme.space2
        implicitWidth: content.implicitWidth + 2 * Theme.space3
        y: strip.height - height
        hoverEnabled: true
        checkable: false
        Accessible.role: Accessible.PageTab
        Accessible.name: text
        Accessible.selected: selected

        background: Rectangle {
            color: tab.selected ? Theme.background
                 : tab.unread > 0 ? Theme.unreadTab
                 : tab.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
            radius: Theme.radiusMd
            border.width: tab.selected ? Theme.stroke1 : 0
            border.color: Theme.roomBorder
            Rectangle { // the front tab opens onto the list below
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: Theme.radiusMd
                visible: tab.selected
                color: Theme.background
            }
        }
        contentItem: Item {}
        Row {
                id: content
                x: Theme.space3
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.space2
                Mark { anchors.verticalCenter: parent.verticalCenter; name: tab.mark }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Theme.tabNameWidth)
                    text: tab.text
                    elide: Text.ElideRight
                    color: tab.selected ? Theme.foreground : Theme.roomFrameForeground
                    font.pixelSize: Theme.fontSm
                    font.weight: tab.selected ? Font.DemiBold : Font.Normal
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tab.unread > 0
                    width: Math.max(height, unreadText.implicitWidth + Theme.space2)
                    height: Theme.iconSm
                    radius: height / 2
                    color: Theme.destructive
                    Text {
                        id: unreadText
                        anchors.centerIn: parent
                        text: tab.unread
                        color: Theme.destructiveForeground
                        font.pixelSize: Theme.fontXs
                        font.bold: true
                    }
                }
                Row { id: trailing; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Rectangle { // under the tabs, so the front one covers it
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.stroke1
        color: Theme.roomBorder
    }

    Flickable {
        anchors { fill: parent; leftMargin: Theme.space2; rightMargin: Theme.space2 }
        contentWidth: tabs.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tabs
            height: parent.height
            spacing: Theme.space1

            Tab {
                objectName: "everyoneTab"
                text: Tr.t("room.everyone")
                mark: "people"
                selected: strip.screen.selectedChat === ""
                onClicked: strip.screen.selectChat("")
            }
            Repeater {
                model: strip.screen.tabs
                delegate: Tab {
                    id: privateTab
                    required property var modelData
                    objectName: "privateTab"
                    text: modelData.name
                    mark: "speech"
                    unread: modelData.unread
                    selected: strip.screen.selectedChat === modelData.peerId
                    onClicked: strip.screen.selectChat(modelData.peerId)

                    AbstractButton {
                        id: closeButton
                        width: Theme.iconSm
                        height: Theme.iconSm
                        hoverEnabled: true
                        text: Tr.t("social.closeChat")
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        HoverTip { text: closeButton.text }
                        onClicked: strip.screen.closeChat(privateTab.modelData.peerId)
                        background: Rectangle {
                            radius: width / 2
                            color: closeButton.hovered ? Theme.hover : "transparent"
                        }
                        contentItem: Item {
                            CloseCross {
                                anchors.centerIn: parent
                                size: Theme.space2 + Theme.space1
                                color: Theme.mutedForeground
                            }
                        }
                    }
                }
            }
        }
    }

}
