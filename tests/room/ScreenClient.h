// SPDX-License-Identifier: MIT
#pragma once

#include "DevserviceWindow.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/storage/LocalStorage.h"
#include "foundation/theme/Theme.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/screen/RoomScreen.h"
#include "room/session/RoomApi.h"
#include "room/voice/VoiceApi.h"

#include <QTemporaryDir>
#include <functional>

namespace tarnwick::test {

/// A room window with its screen, as the window builds it, minus the views. `engine` makes each
/// voice connection's media engine; without one the room has no voice.
struct ScreenClient {
    using Engine = std::function<std::unique_ptr<media::MediaClient>(const Translator&)>;

    // Declared first because toasts, api and voiceApi are initialised from its translator and HTTP
    // client.
    Window window;
    QTemporaryDir dir;
    // A fresh file in this client's own temporary directory, so no two clients share stored
    // settings.
    LocalStorage storage{dir.filePath(QStringLiteral("local-storage.json"))};
    PersonalSettingsStore personal{&storage, 1};
    ToastQueue toasts;
    Theme theme{nullptr};
    RoomApi api{window.http};
    VoiceApi voiceApi{window.http};
    std::unique_ptr<RoomScreen> screen;

    ScreenClient(devservice::test::ServiceFixture& f, const QJsonObject& joined, Engine engine = {})
        : window(f, joined)
        , toasts(window.translator, f.clock) {
        // Left empty without an engine, so the screen gets no media factory and the room has no
        // voice.
        std::function<std::unique_ptr<media::MediaClient>()> makeMedia;
        if (engine)
            makeMedia = [this, engine] {
                return engine(window.translator);
            };
        // Built last, in the body, since its context refers to every member initialised above.
        screen = std::make_unique<RoomScreen>(RoomScreenContext{
            .hub = *window.hub,
            .session = window.store,
            .api = api,
            .personal = personal,
            .scheduler = f.clock,
            .clock = window.time,
            .translator = window.translator,
            .toasts = toasts,
            .theme = theme,
            .storage = &storage,
            .fetchPicture = {},
            .alertOutput = [](const QString&) { return std::unique_ptr<AlertOutput>(); },
            .salesRoom = false,
            .voiceApi = voiceApi,
            .makeMedia = std::move(makeMedia),
        });
    }
};

} // namespace tarnwick::test
