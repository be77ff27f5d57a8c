// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Shell

// The current route's page: placeholders for screens not built yet, and the not-found view.
Item {
    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    EmptyState {
        anchors.centerIn: parent
        visible: Router.notFound
        glyph: "?"
        title: Tr.t("common.pageNotFound")
        description: Tr.t("common.pageNotFoundHint")
    }
    EmptyState {
        anchors.centerIn: parent
        visible: !Router.notFound && Router.placeholderTitle.length > 0
        title: Router.placeholderTitle
        description: "This screen has not been built yet. The route, layout and guards are wired up and ready for it."
    }
}
