// SPDX-License-Identifier: MIT
import QtQuick
import Tarnwick.Foundation

// Invisible strips along the frame that hand resizing to the window system, since a window
// without a system frame has no edges of its own.
Item {
    component Grip: MouseArea {
        required property int edges
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: Window.window.startSystemResize(edges)
    }

    Grip { edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom } width: Theme.resizeGrip }
    Grip { edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom } width: Theme.resizeGrip }
    Grip { edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor
        anchors { left: parent.left; right: parent.right; top: parent.top } height: Theme.resizeGrip }
    Grip { edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: Theme.resizeGrip }
    // Corners grab twice as far, so a diagonal resize is easy to start.
    Grip { edges: Qt.LeftEdge | Qt.TopEdge; cursorShape: Qt.SizeFDiagCursor
        anchors { left: parent.left; top: parent.top } width: 2 * Theme.resizeGrip; height: width }
    Grip { edges: Qt.RightEdge | Qt.TopEdge; cursorShape: Qt.SizeBDiagCursor
        anchors { right: parent.right; top: parent.top } width: 2 * Theme.resizeGrip; height: width }
    Grip { edges: Qt.LeftEdge | Qt.BottomEdge; cursorShape: Qt.SizeBDiagCursor
        anchors { left: parent.left; bottom: parent.bottom } width: 2 * Theme.resizeGrip; height: width }
    Grip { edges: Qt.RightEdge | Qt.BottomEdge; cursorShape: Qt.SizeFDiagCursor
        anchors { right: parent.right; bottom: parent.bottom } width: 2 * Theme.resizeGrip; height: width }
}
