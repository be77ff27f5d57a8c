// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls

// Loads a view and stands in for it when it cannot be built: the crash panel with "Try again".
// A new reset key clears the failure by itself. The loading view shows until a first view is
// ready; after that a new source is built out of sight and replaces the current view once ready.
Item {
    id: boundary

    property url source
    property var resetKey
    readonly property bool failed: guard.failed
    /// The view on screen; empty while none is.
    readonly property url shownSource: guard.shownSource

    // Builds the view afresh, as a page reload would.
    function reload() {
        guard.reload()
    }

    ErrorBoundaryState {
        id: guard
        source: boundary.source
        resetKey: boundary.resetKey
    }

    // Two slots take turns: one keeps the current view on screen while the other builds the next.
    Loader {
        objectName: "firstSlot"
        anchors.fill: parent
        asynchronous: true
        visible: guard.shownSlot === 0
        source: guard.firstSource
        onLoaded: guard.ready(0)
        onStatusChanged: if (status === Loader.Error) guard.fail(source, boundary)
    }
    Loader {
        objectName: "secondSlot"
        anchors.fill: parent
        asynchronous: true
        visible: guard.shownSlot === 1
        source: guard.secondSource
        onLoaded: guard.ready(1)
        onStatusChanged: if (status === Loader.Error) guard.fail(source, boundary)
    }

    LoadingView {
        objectName: "loadingView"
        anchors.centerIn: parent
        visible: guard.loading
    }

    // Built only once a view failed: the panel and its selectable text cost the start.
    Loader {
        id: crash
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Theme.space7)
        active: guard.failed
        sourceComponent: ErrorPanel {
            objectName: "crashPanel"
            title: Tr.t("common.crashed")
            canRetry: true
        }
        onLoaded: (item as ErrorPanel).retry.connect(guard.reset)

        Binding {
            target: crash.item
            property: "error"
            value: guard.error
        }
    }
}
