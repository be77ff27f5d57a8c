// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation
import Tarnwick.Controls

Item {
    EmptyState {
        anchors.centerIn: parent
        glyph: "?"
        title: Tr.t("common.pageNotFound")
        description: Tr.t("common.pageNotFoundHint")
    }
}
