// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The current route's page inside an error boundary keyed by the path. The home screen fills the
// area and scrolls itself; every other page sits in a scroll area with 16 px padding.
Rectangle {
    color: Theme.background

    ErrorBoundary {
        id: edgeToEdge
        anchors.fill: parent
        visible: Router.pageFillsArea
        source: visible ? Router.pageSource : ""
        resetKey: Router.path
    }

    ScrollView {
        id: padded
        anchors.fill: parent
        visible: !edgeToEdge.visible
        contentWidth: availableWidth
        padding: Theme.space7

        ErrorBoundary {
            // Pages here centre themselves in whatever height the area has.
            width: padded.availableWidth
            height: Math.max(implicitHeight, padded.availableHeight)
            source: padded.visible ? Router.pageSource : ""
            resetKey: Router.path
        }
    }
}
