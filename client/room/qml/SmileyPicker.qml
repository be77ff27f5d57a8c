// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The smiley panel above the chat bar: Recent and the four groups as tabs, eight to a row.
Popup {
    id: picker
    objectName: "smileyPicker"

    required property RoomScreen screen
    property int tab: 0
    readonly property var groups: screen.smileyGroups()
    signal picked(string smiley)

    width: Theme.smileyPanelWidth
    padding: Theme.space2
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onAboutToShow: tab = screen.openingSmileyTab()

    background: Rectangle {
        color: Theme.surfaceRaised
        border.color: Theme.border
        radius: Theme.radiusMd
    }

    Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: Tr.t("composer.emoji")
        width: picker.availableWidth
        spacing: Theme.space2

        Row {
            spacing: Theme.space1
            Repeater {
                model: 1 + picker.groups.length
                delegate: AbstractButton {
                    id: tabButton
                    required property int index
                    width: Theme.controlSm
                    height: Theme.controlSm
                    hoverEnabled: true
                    text: index === 0 ? Tr.t("emoji.recent") : picker.groups[index - 1].label
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    Accessible.selected: picker.tab === index
                    HoverTip { text: tabButton.text }
                    onClicked: picker.tab = index
                    background: Rectangle {
                        radius: Theme.radiusSm
                        color: picker.tab === tabButton.index ? Theme.muted
                             : tabButton.hovered ? Theme.hover : "transparent"
                        border.width: picker.tab === tabButton.index ? Theme.stroke1 : 0
                        border.color: Theme.ring
                    }
                    contentItem: Item {
                        Mark {
                            anchors.centerIn: parent
                            visible: tabButton.index === 0
                            name: "clock"
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: tabButton.index > 0
                            text: tabButton.index > 0 ? picker.groups[tabButton.index - 1].icon : ""
                            font.family: Theme.emojiFamily
                            font.pixelSize: Theme.fontMd
                        }
                    }
                }
            }
        }

        Item {
            width: picker.availableWidth
            height: Theme.smileyGridHeight

            GridView {
                id: grid
                anchors.fill: parent
                clip: true
                cellWidth: width / 8
                cellHeight: cellWidth
                boundsBehavior: Flickable.StopAtBounds
                model: picker.tab === 0 ? picker.screen.recentSmileys : picker.groups[picker.tab - 1].smileys
                ScrollBar.vertical: ScrollBar {}
                delegate: AbstractButton {
                    id: cell
                    required property string modelData
                    width: grid.cellWidth
                    height: grid.cellHeight
                    hoverEnabled: true
                    text: modelData
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    onClicked: {
                        picker.picked(modelData)
                        picker.screen.pickSmiley(modelData)
                    }
                    background: Rectangle {
                        radius: Theme.radiusSm
                        color: cell.hovered ? Theme.hover : "transparent"
                    }
                    contentItem: Text {
                        text: cell.modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: Theme.emojiFamily
                        font.pixelSize: Theme.fontXl
                    }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: picker.tab === 0 && grid.count === 0
                text: Tr.t("emoji.noRecent")
                color: Theme.mutedForeground
                font.pixelSize: Theme.fontSm
            }
        }
    }
}
