// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic

// A themed line between groups of menu items.
MenuSeparator {
    contentItem: Separator {}
}
