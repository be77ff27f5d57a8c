// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Controls
import Tarnwick.App

// A route whose screen is not built yet: its name and a note that the wiring is in place.
Item {
    EmptyState {
        anchors.centerIn: parent
        title: Router.placeholderTitle
        description: "This screen has not been built yet. The route, layout and guards are wired up and ready for it."
    }
}
