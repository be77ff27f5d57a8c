// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The current route's page inside an error boundary keyed by the path. The home screen fills the
// area and scrolls itself; every other page sits in a scroll area with padding. The frame follows
// the page on screen, so while the next page loads the current one keeps its frame.
Rectangle {
    id: area

    readonly property bool pageFillsArea: Router.fillsArea(page.shownSource)

    color: Theme.background

    ScrollView {
        id: scroll
        anchors.fill: parent
        padding: area.pageFillsArea ? 0 : Theme.space7

        Flickable {
            // Off for the home screen, whose own lists take the wheel and the drags.
            interactive: !area.pageFillsArea
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: page.height

            ErrorBoundary {
                id: page
                // Pages centre themselves in whatever height the area has.
                width: scroll.availableWidth
                height: Math.max(implicitHeight, scroll.availableHeight)
                source: Router.pageSource
                resetKey: Router.path
            }
        }
    }
}
