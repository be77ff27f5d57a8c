// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Tarnwick.Foundation

// The 32 px bar every window draws: the caller's content at the start, a drag region everywhere
// but the buttons, and the window buttons at the end.
Rectangle {
    id: bar

    required property Window window
    default property alias content: leading.data
    property bool canMinimize: true
    property bool canMaximize: true
    // Callers may replace minimizing, e.g. by hiding the window.
    property var minimizeAction: function() { bar.window.showMinimized() }
    readonly property bool maximized: window.visibility === Window.Maximized

    function toggleMaximize() {
        if (maximized)
            window.showNormal()
        else
            window.showMaximized()
    }

    implicitHeight: Theme.titleBarHeight
    color: Theme.titlebar

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: bar.window.startSystemMove()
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
            onClicked: bar.minimizeAction()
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
            onClicked: bar.window.close()
        }
    }
}
