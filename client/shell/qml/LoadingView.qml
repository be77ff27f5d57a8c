// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation

// Shown until a window's first screen is ready.
ColumnLayout {
    spacing: 8
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        running: true
        Accessible.name: Tr.t("common.loading")
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: Tr.t("common.loading")
        color: Theme.mutedForeground
    }
}
