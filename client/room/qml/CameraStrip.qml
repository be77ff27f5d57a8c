// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The watched cameras above the chat: small tiles wrapping onto as many rows as they need, or,
// while one is enlarged, that one at full width over a single row of the others scrolling sideways.
Rectangle {
    id: strip

    required property CameraViews cameras
    required property VoiceController voice
    readonly property bool enlarged: cameras.enlarged !== ""
    readonly property int tileHeight: Theme.cameraTileWidth * 9 / 16

    visible: cameras.strip.count > 0
    implicitHeight: visible ? content.height + 2 * Theme.space2 : 0
    color: Theme.roomBack

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.space2 }
        spacing: Theme.space2

        Repeater { // the enlarged tile
            model: strip.cameras.strip
            delegate: VideoTile {
                objectName: large ? "largeTile" : ""
                required large
                shown: large
                visible: large
                width: content.width
                height: large ? implicitHeight : 0
                voice: strip.voice
                onToggled: strip.cameras.toggleEnlarged(memberId)
                onStopRequested: strip.cameras.stopWatching(memberId)
            }
        }
        Flickable {
            width: content.width
            height: strip.enlarged ? strip.tileHeight : tiles.height
            contentWidth: tiles.width
            contentHeight: tiles.height
            interactive: strip.enlarged
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Flow {
                id: tiles
                width: strip.enlarged ? Math.max(content.width, (strip.cameras.strip.count - 1)
                                                 * (Theme.cameraTileWidth + spacing))
                                      : content.width
                spacing: Theme.space2

                Repeater { // the small tiles
                    model: strip.cameras.strip
                    delegate: VideoTile {
                        objectName: "smallTile"
                        required large
                        shown: !large
                        visible: !large
                        width: large ? 0 : Theme.cameraTileWidth
                        height: large ? 0 : implicitHeight
                        voice: strip.voice
                        onToggled: strip.cameras.toggleEnlarged(memberId)
                        onStopRequested: strip.cameras.stopWatching(memberId)
                    }
                }
            }
        }
    }
    Rectangle { // the strip's lower edge
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Theme.stroke1
        color: Theme.roomBorder
    }
}
