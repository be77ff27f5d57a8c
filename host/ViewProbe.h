// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>

namespace tarnwick {

// Lookups into a window's views for the tools that drive it (screenshots, benchmarks, tests).
// Items a loader made are not QObject children of anything above them, so these walk the item
// tree and look at each item's own objects (dialogs, menus, view-models) on the way.

/// The first object of type T (named `name`, when given) under `root`.
template <class T> T* findObject(const QQuickItem* root, const QString& name = {}) {
    for (QObject* object : root->children()) {
        if (auto* found = qobject_cast<T*>(object); found && (name.isEmpty() || object->objectName() == name))
            return found;
    }
    for (const QQuickItem* child : root->childItems()) {
        if (T* found = findObject<T>(child, name))
            return found;
    }
    return nullptr;
}

/// The first visible item named `name` under `root`.
inline QQuickItem* visibleItem(const QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem* found = visibleItem(child, name))
            return found;
    }
    return nullptr;
}

/// Whether the home screen shows at least one room.
inline bool roomListFilled(const QQuickItem* root) {
    const QQuickItem* list = visibleItem(root, QStringLiteral("roomList"));
    return list && list->property("count").toInt() > 0;
}

} // namespace tarnwick
