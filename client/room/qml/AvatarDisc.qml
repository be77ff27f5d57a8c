// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Room

// A built-in avatar: its emoji on a round coloured disc, avatar-sized unless told otherwise.
Rectangle {
    id: disc

    /// Any integer; it is brought into the avatar table.
    property int avatarIndex: 0

    readonly property AvatarStyle avatarStyle: AvatarStyle {
        index: disc.avatarIndex
    }

    implicitWidth: Theme.avatarSize
    implicitHeight: Theme.avatarSize
    radius: width / 2
    color: disc.avatarStyle.discColour
    Accessible.role: Accessible.Graphic
    Accessible.name: disc.avatarStyle.emoji

    Text {
        anchors.centerIn: parent
        text: disc.avatarStyle.emoji
        font.family: Theme.emojiFamily
        // The emoji fills a little over half the disc.
        font.pixelSize: Math.round(disc.height * 0.55)
    }
}
