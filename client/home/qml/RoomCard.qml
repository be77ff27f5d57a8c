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

    implicitHeight: Math.max(64, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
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
        border.width: card.visualFocus ? 2 : 1
        border.color: card.visualFocus ? Theme.ring : card.featured ? Theme.featured : Theme.border
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle { // featured rooms wear a star, others a people mark
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: card.featured ? Theme.featured : Theme.info

            Text {
                anchors.centerIn: parent
                text: card.featured ? "\u2605" : "\u{1F465}"
                font.family: card.featured ? Qt.application.font.family : Theme.emojiFamily
                font.pixelSize: 16
                color: Theme.primaryForeground
            }
            HoverHandler { id: badgeHover }
            ToolTip {
                visible: card.featured && badgeHover.hovered
                delay: 300
                text: Tr.t("home.featuredRoom")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                id: titleText
                objectName: "roomTitle"
                Layout.fillWidth: true
                // Titles read left to right whatever their script.
                text: "\u200E" + card.title
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 14
                font.bold: true
                color: Theme.foreground

                HoverHandler { id: titleHover }
                ToolTip {
                    visible: titleHover.hovered
                    delay: 500
                    text: card.title
                }
            }
            Text {
                id: topicText
                Layout.fillWidth: true
                visible: card.topic.length > 0
                text: card.topic
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.mutedForeground

                HoverHandler { id: topicHover }
                ToolTip {
                    visible: topicHover.hovered
                    delay: 500
                    text: card.topic
                }
            }
        }

        Rectangle {
            visible: card.locked
            implicitWidth: 26
            implicitHeight: 26
            radius: 13
            color: Theme.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: Tr.t("home.lockedRoom")

            Text {
                anchors.centerIn: parent
                text: "\u{1F512}"
                font.family: Theme.emojiFamily
                font.pixelSize: 12
            }
            HoverHandler { id: lockHover }
            ToolTip {
                visible: lockHover.hovered
                delay: 300
                text: Tr.t("home.lockedRoom")
            }
        }

        Rectangle {
            objectName: "onlinePill"
            implicitWidth: pill.implicitWidth + 16
            implicitHeight: 24
            radius: 12
            color: card.online ? Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.14) : Theme.muted

            RowLayout {
                id: pill
                anchors.centerIn: parent
                spacing: 4
                Text {
                    text: "\u{1F464}"
                    font.family: Theme.emojiFamily
                    font.pixelSize: 11
                }
                Text {
                    text: card.onlineText
                    font.pixelSize: 12
                    font.bold: true
                    color: card.online ? Theme.success : Theme.mutedForeground
                }
            }
            HoverHandler { id: pillHover }
            ToolTip {
                visible: pillHover.hovered
                delay: 300
                text: card.onlineTooltip
            }
        }

        AbstractButton {
            id: star
            objectName: "favouriteButton"
            implicitWidth: 32
            implicitHeight: 32
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            text: card.favourite ? Tr.t("home.removeFavourite") : Tr.t("home.addFavourite")
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.delay: 300
            ToolTip.text: text
            onClicked: card.favouriteToggled()
            // Enter here toggles too; it must not travel on to the card and start joining.
            Keys.onReturnPressed: card.favouriteToggled()
            Keys.onEnterPressed: card.favouriteToggled()

            background: Rectangle {
                radius: width / 2
                color: star.hovered ? Theme.muted : "transparent"
                border.width: star.visualFocus ? 2 : 0
                border.color: Theme.ring
            }
            contentItem: Text {
                text: "\u2605"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 18
                color: card.favourite ? Theme.featured : Theme.mutedForeground
                opacity: card.favourite ? 1 : 0.35
            }
        }
    }
}
