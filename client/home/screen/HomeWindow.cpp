// SPDX-License-Identifier: MIT
#include "home/screen/HomeWindow.h"

#include "foundation/context/WindowContext.h"
#include "foundation/handover/JoinLauncher.h"
#include "home/screen/HomeScreenModel.h"

#include <QQmlEngine>

namespace tarnwick {

// The favourites store is built once here from the window's storage and writer. Every view-model
// made by createScreen therefore shares this one store and this one set of picture failures for as
// long as the window object lives.
HomeWindow::HomeWindow(WindowContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_favorites(context.environment().storage, context.writer()) {
}

// WindowContext::of(engine) looks up the context of the engine's window, so each QML engine gets a
// singleton tied to its own window.
HomeWindow* HomeWindow::create(QQmlEngine* engine, QJSEngine*) {
    // Owned by the engine: one per window, gone with it.
    return new HomeWindow(WindowContext::of(engine), nullptr);
}

HomeScreenModel* HomeWindow::createScreen(QObject* owner) {
    WindowContext& context = m_context;
    // The join callback captures the window context by reference, so it relies on that context
    // outliving the model; the picture failures and favourites are handed over as members of this
    // object for the same reason.
    auto* model = new HomeScreenModel(
        HomeScreenDependencies{
            .cache = context.queryCache(),
            .http = context.http(),
            .scheduler = context.scheduler(),
            .translator = context.translator(),
            .preferences = context.uiPreferences(),
            .favorites = m_favorites,
            .pictureFailures = m_pictureFailures,
            .apiBase = context.settings().apiBaseUrl,
            .locale = QLocale::system(),
            .join =
                [&context](const QString& id, const QString& title) {
                    // The room id and title are packed inline into the join request for openJoin.
                    openJoin(context, {id, title});
                },
        },
        owner);
    // The owner deletes it; the engine must not collect it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

} // namespace tarnwick
