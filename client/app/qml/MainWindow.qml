// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The main window: created hidden by the host, which sizes, centres and shows it from its row of
// the window table. Its page (the whole shell) sits in an error boundary, so a failure anywhere
// still leaves a window that can try again.
Window {
    id: root

    // From the window table, like every window's; the shell's title bar has all three buttons.
    property bool canMinimize: true
    property bool canMaximize: true
    property bool minimizeHides: false
    property bool resizable: true

    visible: false
    color: Theme.titlebar

    ErrorBoundary {
        id: app
        anchors.fill: parent
        source: WindowPage.source
    }

    Connections {
        target: ShellActions
        function onReloadRequested() { app.reload() }
    }

    ToastArea { // last, so notifications draw above everything else
        anchors { right: parent.right; bottom: parent.bottom; margins: Theme.space7 }
    }
}
