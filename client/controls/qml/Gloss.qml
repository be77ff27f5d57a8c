// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// The sheen a glossy room lays over its frames and title bars: white at 32% at the top, 6% at
// 55%, black at 8% at the bottom. Place it over the frame's colour, under its content.
Rectangle {
    visible: Theme.glossy
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.32) }
        GradientStop { position: 0.55; color: Qt.rgba(1, 1, 1, 0.06) }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.08) }
    }
}
