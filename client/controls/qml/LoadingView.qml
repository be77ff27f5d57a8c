// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation

// Shown until a window's first screen is ready, or while a list loads (with its own text).
ColumnLayout {
    id: view

    property string text: Tr.t("common.loading")

    spacing: Theme.space4
    Spinner {
        Layout.alignment: Qt.AlignHCenter
        running: true
        Accessible.name: view.text
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: view.text
        color: Theme.mutedForeground
    }
}
