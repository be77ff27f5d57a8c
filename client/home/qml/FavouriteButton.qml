// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls

// The star of a room card: filled while the room is a favourite, faint otherwise. Its clicks and
// keys stay with it, so toggling never reaches the card.
AbstractButton {
    id: button

    property bool favourite: false

    signal toggleRequested()

    implicitWidth: Theme.controlMd
    implicitHeight: Theme.controlMd
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: favourite ? Tr.t("home.removeFavourite") : Tr.t("home.addFavourite")
    Accessible.name: text
    onClicked: toggleRequested()
    // Enter here toggles too; it must not travel on to the card and start joining.
    Keys.onReturnPressed: toggleRequested()
    Keys.onEnterPressed: toggleRequested()

    HoverTip { text: button.text }

    background: Rectangle {
        radius: height / 2
        color: button.hovered ? Theme.muted : "transparent"
        border.width: button.visualFocus ? Theme.stroke2 : 0
        border.color: Theme.ring
    }
    contentItem: Text {
        text: "\u2605"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.fontXl
        color: button.favourite ? Theme.featured : Theme.mutedForeground
    }
}
