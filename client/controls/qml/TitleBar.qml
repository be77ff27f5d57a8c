// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation

// The 32 px bar every window draws: the caller's content at the start, a drag region everywhere
// but the buttons, and the window buttons at the end. It acts on the window it is shown in.
Rectangle {
    id: bar

    default property alias content: leading.data
    property bool canMinimize: true
    property bool canMaximize: true
    // Callers may take minimizing over (e.g. to hide the window instead): set this and handle
    // minimizeRequested.
    property bool minimizeHandled: false
    readonly property bool maximized: Window.visibility === Window.Maximized

    signal minimizeRequested()

    function toggleMaximize() {
        if (maximized)
            Window.window.showNormal()
        else
            Window.window.showMaximized()
    }

    implicitHeight: Theme.titleBarHeight
    color: Theme.titlebar

    Gloss { anchors.fill: parent }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: Window.window.startSystemMove()
        onDoubleClicked: if (bar.canMaximize) bar.toggleMaximize()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: leading
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        WindowButton {
            visible: bar.canMinimize
            glyph: WindowButton.Glyph.Minimize
            text: Tr.t("window.minimize")
            onClicked: bar.minimizeHandled ? bar.minimizeRequested() : Window.window.showMinimized()
        }
        WindowButton {
            visible: bar.canMaximize
            glyph: bar.maximized ? WindowButton.Glyph.Restore : WindowButton.Glyph.Maximize
            text: bar.maximized ? Tr.t("window.restore") : Tr.t("window.maximize")
            onClicked: bar.toggleMaximize()
        }
        WindowButton {
            glyph: WindowButton.Glyph.Close
            text: Tr.t("window.close")
            hoverColor: Theme.closeHover
            onClicked: Window.window.close()
        }
    }
}
