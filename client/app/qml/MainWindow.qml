// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The main window: created hidden by the host, which centres and shows it. The whole shell sits
// in an error boundary, so a failure anywhere still leaves a window that can try again.
Window {
    id: root

    title: "Tarnwick"
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 640
    visible: false
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.titlebar

    ErrorBoundary {
        id: app
        anchors.fill: parent
        source: Qt.resolvedUrl("MainShell.qml")
    }

    Connections {
        target: ShellActions
        function onReloadRequested() { app.reload() }
    }

    ToastArea { // last, so notifications draw above everything else
        anchors { right: parent.right; bottom: parent.bottom; margins: Theme.space7 }
    }
}
