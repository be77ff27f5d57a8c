// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.App

// The about dialog: a header with a close button, the logo and a selectable block of facts.
Popup {
    id: dialog

    width: Theme.aboutWidth
    modal: true
    // Centred on the window, wherever it is declared.
    anchors.centerIn: T.Overlay.overlay
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.border
    }

    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Theme.controlLg
            color: Theme.titlebar
            radius: Theme.radius
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: Theme.space6
                text: Tr.t("about.title")
                color: Theme.titlebarForeground
                font.bold: true
            }
            WindowButton {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: WindowButton.Glyph.Close
                text: Tr.t("common.close")
                hoverColor: Theme.closeHover
                onClicked: dialog.close()
            }
        }
        Logo {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.space8
        }
        TextEdit {
            Layout.fillWidth: true
            Layout.margins: Theme.space8
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            text: ShellActions.aboutText
            color: Theme.foreground
            selectionColor: Theme.primary
            Accessible.name: Tr.t("about.title")
        }
    }
}
