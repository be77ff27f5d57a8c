// SPDX-License-Identifier: MIT
#pragma once

#include "home/favorites/FavoritesStore.h"
#include "home/zones/ZonePicture.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class HomeScreenModel;
class WindowContext;

/// What the home screen keeps per window beyond one showing of the screen: the favourites and the
/// zone pictures that failed. QML reads it as the singleton `Home` and makes each screen's
/// view-model through it.
class HomeWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Home)
    QML_SINGLETON

public:
    // No default constructor: QML must take the window's instance from create().
    explicit HomeWindow(WindowContext& context, QObject* parent = nullptr);
    static HomeWindow* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// A view-model for one showing of the screen, owned by `owner` (the screen's root item) so
    /// it goes away with the screen.
    Q_INVOKABLE tarnwick::HomeScreenModel* createScreen(QObject* owner);

private:
    WindowContext& m_context;
    FavoritesStore m_favorites;
    PictureFailures m_pictureFailures;
};

} // namespace tarnwick
