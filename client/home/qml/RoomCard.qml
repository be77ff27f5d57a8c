// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tarnwick.Foundation
import Tarnwick.Controls

// One room of the list. The whole card is a button (click, Enter or Space starts joining); the
// star inside it is a button of its own whose clicks and keys never reach the card.
AbstractButton {
    id: card

    required property string roomId
    required property string title
    required property string topic
    required property bool featured
    required property bool locked
    required property bool online
    required property string onlineText
    required property string onlineTooltip
    required property bool favourite

    signal joinRequested()
    signal favouriteToggled()

    implicitHeight: Math.max(Theme.roomCardHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.space6
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    onClicked: joinRequested()
    Keys.onReturnPressed: joinRequested()
    Keys.onEnterPressed: joinRequested()

    background: Rectangle {
        radius: Theme.radius
        color: card.featured ? Theme.featuredSurface : card.hovered ? Theme.surfaceRaised : Theme.surface
        border.width: card.visualFocus ? Theme.stroke2 : Theme.stroke1
        border.color: card.visualFocus ? Theme.ring : card.featured ? Theme.featured : Theme.border
    }

    contentItem: RowLayout {
        spacing: Theme.space6

        Rectangle { // featured rooms wear a star, others a people mark
            implicitWidth: Theme.avatarSize
            implicitHeight: Theme.avatarSize
            radius: height / 2
            color: card.featured ? Theme.featured : Theme.info

            Text {
                anchors.centerIn: parent
                text: card.featured ? "\u2605" : "\u{1F465}"
                font.family: card.featured ? Theme.textFamily : Theme.emojiFamily
                font.pixelSize: Theme.fontLg
                color: card.featured ? Theme.featuredForeground : Theme.primaryForeground
            }
            HoverTip {
                visible: card.featured
                text: Tr.t("home.featuredRoom")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.space1

            Text {
                objectName: "roomTitle"
                Layout.fillWidth: true
                // Titles read left to right whatever their script.
                text: "\u200E" + card.title
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: Theme.fontMd
                font.bold: true
                color: Theme.foreground

                HoverTip {
                    text: card.title
                    slow: true
                }
            }
            Text {
                Layout.fillWidth: true
                visible: card.topic.length > 0
                text: card.topic
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSm
                color: Theme.mutedForeground

                HoverTip {
                    text: card.topic
                    slow: true
                }
            }
        }

        Rectangle {
            visible: card.locked
            implicitWidth: Theme.controlXs
            implicitHeight: Theme.controlXs
            radius: height / 2
            color: Theme.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: Tr.t("home.lockedRoom")

            Text {
                anchors.centerIn: parent
                text: "\u{1F512}"
                font.family: Theme.emojiFamily
                font.pixelSize: Theme.fontSm
            }
            HoverTip { text: Tr.t("home.lockedRoom") }
        }

        OnlinePill {
            objectName: "onlinePill"
            online: card.online
            text: card.onlineText
            tooltip: card.onlineTooltip
        }

        FavouriteButton {
            objectName: "favouriteButton"
            favourite: card.favourite
            onToggleRequested: card.favouriteToggled()
        }
    }
}
