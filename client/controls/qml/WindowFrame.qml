// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// Fills the window with the title-bar colour; while not maximized the content is inset on three
// sides so that colour forms a thin border.
Rectangle {
    id: frame

    property bool resizable: true
    default property alias content: inner.data
    readonly property bool maximized: Window.visibility === Window.Maximized
    readonly property int inset: maximized ? 0 : Theme.frameWidth

    color: Theme.titlebar

    Item {
        id: inner
        anchors.fill: parent
        anchors.leftMargin: frame.inset
        anchors.rightMargin: frame.inset
        anchors.bottomMargin: frame.inset
    }

    // Above the content so the edges stay grabbable; off while maximized or fixed in size.
    ResizeGrips {
        anchors.fill: parent
        visible: frame.resizable && !frame.maximized
    }
}
