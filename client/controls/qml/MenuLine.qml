// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Foundation

// A themed line between groups of menu items.
MenuSeparator {
    contentItem: Rectangle { implicitHeight: 1; color: Theme.border }
}
