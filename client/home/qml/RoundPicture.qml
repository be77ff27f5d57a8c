// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Shapes
import Tarnwick.Foundation

// A round picture, avatar-sized unless told otherwise. Without one, or once it failed, a short text stands in for it.
Item {
    id: picture

    property url source
    property string fallbackText
    /// The stand-in is an emoji: drawn with the emoji font, which spares the font fallback's walk.
    property bool fallbackEmoji: false
    /// What is painted around the circle, so the picture's corners disappear into it.
    property color backdrop: Theme.background

    signal failed()

    implicitWidth: Theme.avatarSize
    implicitHeight: Theme.avatarSize

    Rectangle {
        anchors.fill: parent
        visible: !image.visible
        radius: width / 2
        color: Theme.muted

        Text {
            anchors.centerIn: parent
            width: parent.width - Theme.space2
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: picture.fallbackText
            font.family: picture.fallbackEmoji ? Theme.emojiFamily : Theme.textFamily
            font.pixelSize: Theme.fontSm
            font.bold: !picture.fallbackEmoji
            color: Theme.mutedForeground
        }
    }

    Image {
        id: image
        anchors.fill: parent
        visible: status === Image.Ready
        source: picture.source
        // Twice the size shown, so it stays sharp on high-density screens. From the implicit
        // size, which is known at once: a decoding size that changed on layout would load twice.
        sourceSize.width: 2 * picture.implicitWidth
        sourceSize.height: 2 * picture.implicitHeight
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        onStatusChanged: if (status === Image.Error) picture.failed()
    }

    Shape { // covers the corners outside the circle
        anchors.fill: parent
        visible: image.visible

        ShapePath {
            fillColor: picture.backdrop
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            startX: 0
            startY: 0
            PathLine { x: picture.width; y: 0 }
            PathLine { x: picture.width; y: picture.height }
            PathLine { x: 0; y: picture.height }
            PathLine { x: 0; y: 0 }
            PathMove { x: 0; y: picture.height / 2 }
            PathArc { x: picture.width; y: picture.height / 2; radiusX: picture.width / 2; radiusY: picture.height / 2 }
            PathArc { x: 0; y: picture.height / 2; radiusX: picture.width / 2; radiusY: picture.height / 2 }
        }
    }
}
