// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls

// Loads a view and stands in for it when it cannot be built: the crash panel with "Try again".
// A new reset key clears the failure by itself; the loading view shows until the view is ready.
Item {
    id: boundary

    property url source
    property var resetKey
    readonly property alias item: loader.item
    readonly property bool failed: guard.failed

    // Builds the view afresh, as a page reload would.
    function reload() {
        loader.active = false
        guard.reset()
        loader.active = true
    }

    ErrorBoundaryState {
        id: guard
        resetKey: boundary.resetKey
    }

    Loader {
        id: loader
        anchors.fill: parent
        asynchronous: true
        visible: status === Loader.Ready
        source: guard.failed ? "" : boundary.source
        onStatusChanged: if (status === Loader.Error) guard.fail(boundary.source, boundary)
    }

    LoadingView {
        anchors.centerIn: parent
        visible: loader.status === Loader.Loading
    }

    ErrorPanel {
        objectName: "crashPanel"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Theme.space7)
        visible: guard.failed
        title: Tr.t("common.crashed")
        error: guard.error
        canRetry: true
        onRetry: guard.reset()
    }
}
