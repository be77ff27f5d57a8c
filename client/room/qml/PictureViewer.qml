// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// A chat picture full screen over a dark backdrop, scaled to fit. A click anywhere, Escape or the
// Close button closes it.
Popup {
    id: viewer
    objectName: "pictureViewer"

    required property RoomScreen screen
    property string imageId
    property string author

    function show(id, name) {
        imageId = id
        author = name
        open()
    }

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { color: Qt.rgba(0, 0, 0, Theme.viewerBackdropOpacity) }
    T.Overlay.modal: Item {}

    contentItem: Item {
        Accessible.role: Accessible.Dialog
        Accessible.name: Tr.t("room.pictureFrom", { name: viewer.author })
        ChatPicture {
            anchors.fill: parent
            anchors.margins: Theme.space8
            cache: viewer.screen.pictureCache
            roomId: viewer.screen.roomId
            imageId: viewer.imageId
            fit: true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: viewer.close()
        }
        CompactButton {
            anchors { top: parent.top; right: parent.right; margins: Theme.space4 }
            text: Tr.t("common.close")
            onClicked: viewer.close()
        }
    }
}
