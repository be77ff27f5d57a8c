// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Tarnwick.Foundation
import Tarnwick.Controls
import Tarnwick.Room

// The user's own statuses, each with its badge, the current one checked.
ThemedMenu {
    id: menu

    required property RoomScreen screen

    MenuHeading { text: Tr.t("statusMenu.status") }
    Instantiator {
        model: [PresenceStatus.Available, PresenceStatus.Away, PresenceStatus.Busy,
                PresenceStatus.OnPhone, PresenceStatus.Eating, PresenceStatus.Sleeping]
        delegate: MenuEntry {
            id: entry
            required property int modelData
            readonly property PresenceStyle presenceStyle: PresenceStyle { status: entry.modelData }
            text: Tr.t(presenceStyle.labelKey)
            picture: presenceStyle.icon
            pictureBacking: presenceStyle.badgeColour
            current: RoomWindow.session.status === modelData
            onTriggered: menu.screen.setMyStatus(modelData)
        }
        // After the heading.
        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
