// SPDX-License-Identifier: MIT
#include "room/window/RoomWindow.h"

#include "controls/emoji/EmojiImageProvider.h"
#include "foundation/async/Owned.h"
#include "foundation/context/WindowContext.h"
#include "foundation/errors/ErrorMessages.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/video/CameraInputs.h"
#include "room/records/RoomVariant.h"
#include "room/session/LeaveRoom.h"
#include "room/timeline/ChatLineItem.h"

#include <QQmlEngine>

namespace tarnwick {
namespace {

// One connection's engine with the window's microphone, speakers and camera. The devices are the
// engine's children, so they outlive its own teardown.
std::unique_ptr<media::MediaClient> makeLiveKitMedia(const Translator& translator, Scheduler& scheduler,
                                                     const Clock& clock) {
    auto input = std::make_unique<media::QtAudioInput>(translator);
    auto output = std::make_unique<media::QtAudioOutput>(translator);
    auto camera = media::makeCameraInput(translator, scheduler, clock);
    // The engine is handed the input and output by reference and the camera by pointer, while the
    // unique pointers still own all three.
    auto engine = std::make_unique<media::livekit::LiveKitMediaClient>(*input, *output, camera.get());
    // Ownership moves to the engine's object tree only after the engine exists, so nothing leaks
    // if building it throws, and all three are deleted with it.
    input.release()->setParent(engine.get());
    output.release()->setParent(engine.get());
    camera.release()->setParent(engine.get());
    return engine;
}

// Everything the close needs belongs to the window, which lives until the close has finished.
AsyncResult<void> leaveAndClose(RoomSessionStore& store, RoomApi& api, Scheduler& scheduler,
                                WindowService& windows, QString managementLabel) {
    (void)co_await leaveCurrentRoom(store, api, scheduler);
    // The leave's result is discarded, so the management window is destroyed whether or not
    // leaving succeeded.
    windows.destroy(managementLabel);
    co_return Result<void>{};
}

} // namespace

// Members are built in declaration order, so the store exists before the expiry watch takes it;
// the hub and screen stay null until made below.
RoomWindow::RoomWindow(WindowContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_store(context.clock())
    , m_api(context.http())
    , m_voiceApi(context.http())
    , m_expiry(m_store, context.scheduler(), context.clock())
    , m_personal(context.environment().storage, context.writer()) {
    WindowPage& page = context.page();
    // Without a join response the room id stays empty and no room is entered, but the hub and
    // screen are still built below.
    if (const auto& session = page.joinResponse()) {
        m_roomId = session->roomId;
        m_store.enterRoom(*session, page.reply().value(u"avatarIndex").toInt());
        context.windows().setTitle(session->roomTitle);
        context.theme().setSales(roomVariant(m_roomId, context.settings()) == RoomVariant::Sales);
    }
    // Connected before the hub starts, so an expiry at any point goes through end and its
    // once-only guard.
    connect(&m_expiry, &ExpiryWatch::ended, this, &RoomWindow::end);
    m_hub = std::make_unique<RoomHub>(RoomHubContext{
        .session = m_store,
        .http = context.http(),
        .queries = context.queryCache(),
        .scheduler = context.scheduler(),
        .clock = context.clock(),
        .translator = context.translator(),
        .apiBaseUrl = QUrl(context.settings().apiBaseUrl),
    });
    connect(m_hub.get(), &RoomHub::ended, this, &RoomWindow::end);
    // The screen keeps a reference to the hub, so the hub must be made first; being declared
    // later, the screen is also destroyed before the hub.
    m_screen = std::make_unique<RoomScreen>(RoomScreenContext{
        .hub = *m_hub,
        .session = m_store,
        .api = m_api,
        .personal = m_personal,
        .scheduler = context.scheduler(),
        .clock = context.clock(),
        .translator = context.translator(),
        .toasts = context.toasts(),
        .theme = context.theme(),
        .storage = context.environment().storage,
        .fetchPicture =
            [&http = context.http(), &scheduler = context.scheduler()](
                const QString& roomId, const QString& imageId, const QString& token) {
                return fetchChatPicture(http, scheduler, roomId, imageId, token);
            },
        .alertOutput = &makeAudioAlertOutput,
        .salesRoom = roomVariant(m_roomId, context.settings()) == RoomVariant::Sales,
        .voiceApi = m_voiceApi,
        .makeMedia = [&translator = context.translator(), &scheduler = context.scheduler(),
                      &clock = context.clock()] { return makeLiveKitMedia(translator, scheduler, clock); },
    });
    // A session already expired ends before the hub is asked for anything.
    if (m_state == State::In && m_store.isActive())
        m_hub->start();
    const QString managementLabel = labelFor({WindowKind::RoomManagement, m_roomId});
    context.windows().onCloseRequested([this, managementLabel] {
        return leaveAndClose(m_store, m_api, m_context.scheduler(), m_context.windows(), managementLabel);
    });
}

RoomWindow::~RoomWindow() {
    // Clears the handler, whose lambda captures this, so a close request after destruction no
    // longer reaches the destroyed window.
    m_context.windows().onCloseRequested({});
    // Undoes the sales theme the constructor may have set.
    m_context.theme().setSales(false);
}

RoomWindow* RoomWindow::create(QQmlEngine* engine, QJSEngine*) {
    // Owned by the engine: one per window, gone with it.
    auto* window = new RoomWindow(WindowContext::of(engine), nullptr);
    warmUpChatLines(emojiImagesOf(*engine));
    return window;
}

void RoomWindow::end(const QString& code) {
    // The expiry watch and the hub can both end the session; only the first code sets the message
    // and triggers the teardown below.
    if (m_state == State::Ended)
        return;
    // Set before stopping anything, so an end raised again while the screen stops or the hub tears
    // down returns at the check above.
    m_state = State::Ended;
    m_endedMessage = sessionEndMessage(code, m_context.translator());
    // The room screen goes: its connection with it, without a second ending.
    m_screen->stop();
    m_hub->teardown();
    // The leave request goes out; the ended view does not wait for it.
    startOwned(this, leaveCurrentRoom(m_store, m_api, m_context.scheduler()));
    // Emitted last, so QML reading state sees Ended with endedMessage already set, both properties
    // sharing this signal.
    emit stateChanged();
}

void RoomWindow::close() {
    m_context.windows().close();
}

} // namespace tarnwick
