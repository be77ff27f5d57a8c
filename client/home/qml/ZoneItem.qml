// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls

// One zone of the sidebar: its picture, its name, who is online and how many rooms it has.
// The selected zone is held down, with an accent bar at its start and its name in the accent.
AbstractButton {
    id: item

    required property string zoneId
    required property string name
    required property string otherName
    required property url picture
    required property string fallbackText
    required property bool fallbackEmoji
    required property bool online
    required property string onlineText
    required property string roomsText
    required property bool selected
    /// The colour behind the item when it is neither selected nor hovered.
    property color backdrop: Theme.panel

    signal chosen()
    signal pictureFailed(url address)

    readonly property color fill: selected ? Theme.accent : hovered ? Theme.muted : backdrop

    implicitHeight: Theme.zoneItemHeight
    leftPadding: Theme.space6
    rightPadding: Theme.space6
    hoverEnabled: true
    checked: selected
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checked: selected
    onClicked: chosen()

    HoverTip {
        text: item.otherName
        slow: true
    }

    background: Rectangle {
        color: item.fill
        Rectangle {
            visible: item.selected
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: Theme.stroke3
            color: Theme.primary
        }
    }

    contentItem: RowLayout {
        spacing: Theme.space5

        RoundPicture {
            source: item.picture
            fallbackText: item.fallbackText
            fallbackEmoji: item.fallbackEmoji
            backdrop: item.fill
            onFailed: item.pictureFailed(item.picture)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.space1

            Text {
                Layout.fillWidth: true
                text: item.name
                // Beside its picture whatever the script: the view is not mirrored.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: Theme.fontMd
                font.bold: item.selected
                color: item.selected ? Theme.primary : Theme.foreground
            }
            RowLayout {
                spacing: Theme.space3
                StatusDot {
                    online: item.online
                }
                Text {
                    text: item.onlineText
                    font.pixelSize: Theme.fontSm
                    color: Theme.mutedForeground
                }
                Separator { // drawn, not a glyph: a faint bar, not text that should be read
                    vertical: true
                    length: Theme.fontSm
                }
                Text {
                    text: item.roomsText
                    font.pixelSize: Theme.fontSm
                    color: Theme.mutedForeground
                }
            }
        }
    }
}
