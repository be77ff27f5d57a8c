// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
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

    // The emoji as the provider's picture: through the font engine, a colour emoji is decoded
    // again for every layout, which made the avatar a large part of a chat line's cost.
    Text {
        anchors.centerIn: parent
        textFormat: Text.StyledText
        baseUrl: "image://emoji/" // see LineBody
        // A picture of 1.2 times that size: the emoji fills a little over half the disc.
        text: EmojiText.markup(disc.avatarStyle.emoji, Math.round(disc.height * 0.55 / 1.2))
    }
}
