// SPDX-License-Identifier: MIT
// Renders the program's windows to PNG files against the local service, in both languages and
// both themes, for review: the home screen in several states, the menu, the about dialog, the
// splash and the update dialog. The last two ask update hosts given on the command line: one that
// never answers and one that offers a release.
#include "foundation/handover/JoinLauncher.h"
#include "foundation/json/JsonNode.h"
#include "home/screen/HomeScreenModel.h"
#include "home/screen/RoomListModel.h"
#include "host/HostConfig.h"
#include "host/ViewProbe.h"
#include "host/WindowHost.h"
#include "host/icon/AppIcon.h"
#include "host/updater/HostUpdateService.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/video/TestPattern.h"
#include "room/camera/CameraViews.h"
#include "room/hub/ParticipantListModel.h"
#include "room/join/JoinApi.h"
#include "room/join/JoinForm.h"
#include "room/screen/RoomScreen.h"
#include "room/voice/VoiceApi.h"
#include "room/voice/VoiceController.h"
#include "room/window/RoomWindow.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tarnwick;

namespace {

// One picture variant: a UI language plus a light or dark theme. main shoots every chosen scene in
// all four combinations.
struct Variant {
    Language language;
    bool dark;
};

// File-name suffix for a variant: the language's code followed by "-dark" or "-light".
QString variantName(const Variant& variant) {
    return languageCode(variant.language) +
           (variant.dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QEventLoop loop;
    QTimer poll;
    // Each 25 ms poll re-tests the condition and leaves the loop once it holds. The single shot
    // below ends the loop after timeoutMs even if it never holds.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(25);
    // When the condition already holds, the loop is never entered, so a met condition costs no
    // waiting.
    if (!done())
        loop.exec();
    // The condition is tested once more after the loop, so the result says whether it was met or
    // the time ran out.
    return done();
}

// Waits for a frame drawn after everything up to now, so the grab shows the settled state.
void waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    // The first swapped frame ends the wait. The update requested at 400 ms makes sure a frame
    // comes even in a window with nothing changing. The 3 s timer bounds the wait when no frame is
    // drawn at all.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    // Animations and images settle within a few frames.
    QTimer::singleShot(400, &window, &QQuickWindow::update);
    loop.exec();
}

// True once the home screen's room list has entries, as roomListFilled judges from the window's
// content item.
bool roomsShown(QQuickWindow& window) {
    return roomListFilled(window.contentItem());
}

/// One window being photographed, with what a scene needs to reach into.
struct Stage {
    // The main window, which every stage has. Scenes that open another window point subject at it
    // instead.
    QQuickWindow& window;
    WindowContext& context;
    WindowHost& windows;
    /// The window to photograph when it is not the main window.
    QQuickWindow* subject = nullptr;
    /// What must go on until the picture is taken (a sound playing).
    std::vector<std::unique_ptr<QObject>> keep;
    // Looks the home model up in the main window on each call. It is null until the QML has built
    // it, which is why waits test it before use.
    HomeScreenModel* home() const { return findObject<HomeScreenModel>(window.contentItem()); }
};

/// Opens the join window for the first room of the list and waits for its form; `setUp` then
/// changes the form before the picture.
bool showJoinWindow(Stage& stage, const std::function<void(JoinForm&, QQuickWindow&)>& setUp = {},
                    std::optional<JoinTarget> room = std::nullopt) {
    // Both the home model and a filled list are needed, because the default room to join is read
    // from the list's first row.
    if (!waitUntil([&] { return stage.home() && roomsShown(stage.window); }))
        return false;
    const QModelIndex first = stage.home()->rooms()->index(0, 0);
    // With no room given, the join target is the first row's room id and title. The knocking scene
    // passes its own room instead.
    openJoin(stage.context, room.value_or(JoinTarget{first.data(RoomListModel::RoomIdRole).toString(),
                                                     first.data(RoomListModel::TitleRole).toString()}));
    JoinForm* form = nullptr;
    if (!waitUntil([&] {
            // The join window is found by its label "room-join". Setting subject here also makes
            // shoot photograph that window instead of the main one.
            OpenWindow* join = stage.windows.find(QStringLiteral("room-join"));
            stage.subject = join ? join->window : nullptr;
            const QQuickItem* page = stage.subject ? findObject<QQuickItem>(stage.subject->contentItem(),
                                                                            QStringLiteral("joinPage"))
                                                   : nullptr;
            // The JoinForm is the page's form property. Polling goes on until the window, its
            // joinPage item and the form all exist, so setUp always receives a live form.
            form = page ? qvariant_cast<JoinForm*>(page->property("form")) : nullptr;
            return form != nullptr;
        }))
        return false;
    if (setUp)
        setUp(*form, *stage.subject);
    // The window fits its height to the content; the picture waits until it has settled.
    int height = -1;
    // Takes frames until two successive reads give the same height, at most 20 frames, so a window
    // still resizing to its content is not grabbed halfway.
    for (int frame = 0; frame < 20 && stage.subject->height() != height; ++frame) {
        height = stage.subject->height();
        waitForFrame(*stage.subject);
    }
    // The scene counts as ready only when the join window is actually shown.
    return stage.subject->isVisible();
}

/// Which update host a scene's window asks.
enum class UpdateFeed { None, Silent, Offering };

// One picture subject. name starts the file name, and prepare returns false when the state it aims
// for was not reached. updates chooses which update host, if any, the window is given.
struct Scene {
    QString name;
    std::function<bool(Stage&)> prepare;
    UpdateFeed updates = UpdateFeed::None;
};

struct UpdateHosts {
    QString silent;   ///< manifest address of a host that never answers
    QString offering; ///< manifest address of a host that offers a newer release
};

// Fixed room ids of the local demo service. The scenes join these rooms directly by id.
const QString kRiyadhRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01");
const QString kCairoRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e02");
const QString kSalesRoom = QStringLiteral("01a0c9a2-ad82-793b-bb11-deabc7252f6a");
const QString kEnglishRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e0a");

/// Joins a demo room as the join window would.
std::optional<JoinResponse> joinRoom(Stage& stage, const QString& roomId, JoinChoice choice,
                                     const QString& name, const QString& password = {}) {
    // Joining is asynchronous. The result is delivered through QCoro to a receiver local to this
    // call, and waitUntil spins the event loop until it has arrived. Two fresh UUIDs fill the
    // request's last fields on each join.
    JoinApi api(stage.context.http());
    std::optional<Result<JoinResponse>> answer;
    QObject receiver;
    QCoro::connect(api.join(roomId, JoinRequest{choice,
                                                name,
                                                password,
                                                {},
                                                QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                QUuid::createUuid().toString(QUuid::WithoutBraces)}),
                   &receiver, [&answer](const Result<JoinResponse>& r) { answer = r; });
    // A timeout, or an answer holding a failure, both give no session.
    if (!waitUntil([&] { return answer.has_value(); }) || !*answer)
        return std::nullopt;
    return **answer;
}

/// Joins the demo's Riyadh room with one of its member accounts.
std::optional<JoinResponse> joinAsMember(Stage& stage, const QString& name, const QString& password) {
    return joinRoom(stage, kRiyadhRoom, JoinChoice::Member, name, password);
}

/// Opens the room window for a session through the main window and waits for its page.
RoomWindow* openRoom(Stage& stage, const JoinResponse& session) {
    // Hands the session to the main window's room handover, which opens the room window. A refusal
    // fails at once; otherwise the room window is polled for below.
    if (!stage.context.roomHandover().openRoomWindow(session, 3))
        return nullptr;
    RoomWindow* room = nullptr;
    // The wait's own result is ignored. A timeout leaves room null, and the callers treat null as
    // failure.
    waitUntil([&] {
        OpenWindow* open = stage.windows.find(labelFor({WindowKind::Room, session.roomId}));
        stage.subject = open ? open->window : nullptr;
        QQmlEngine* engine = stage.subject ? qmlEngine(stage.subject->contentItem()) : nullptr;
        const QQuickItem* page =
            stage.subject ? findObject<QQuickItem>(stage.subject->contentItem(), QStringLiteral("roomPage"))
                          : nullptr;
        // The RoomWindow is the singleton registered as Tarnwick.Room 1.0, taken from the QML
        // engine of that room window's content. It is only looked up once the roomPage item
        // exists.
        room = page && engine
                   ? engine->singletonInstance<RoomWindow*>(qmlTypeId("Tarnwick.Room", 1, 0, "RoomWindow"))
                   : nullptr;
        return room != nullptr;
    });
    return room;
}

// A sender's identity in the shape the hub's events carry it. A participant without a rank gets
// JSON null for rank.
QJsonObject identityOf(const Participant& someone) {
    return {{QStringLiteral("id"), someone.id},
            {QStringLiteral("name"), someone.name},
            {QStringLiteral("mode"), wireName(someone.mode)},
            {QStringLiteral("rank"), someone.rank ? QJsonValue(wireName(*someone.rank)) : QJsonValue()},
            {QStringLiteral("isMasterGirl"), someone.isMasterGirl}};
}

/// What the room's people said, delivered to the hub as the service delivers it: lines in both
/// languages with smileys, one naming the user, an announcement, a change of settings, and
/// `privateLines` private lines to the user from the first person.
bool fillChat(RoomWindow& room, int privateLines = 0) {
    RoomHub& hub = *room.hub();
    // Events are delivered only after the hub is connected and has its participant list, because
    // every sender is drawn from that list.
    if (!waitUntil([&] { return hub.status() == RoomHub::Status::Connected && hub.participants(); }))
        return false;
    QList<Participant> others;
    // The user is left out, so every line comes from someone else. A room with nobody else fails
    // the scene.
    for (const Participant& someone : *hub.participants()) {
        if (someone.id != room.session()->meId())
            others.append(someone);
    }
    if (others.isEmpty())
        return false;
    const Participant& first = others.first();
    // With only one other person, value falls back to first, so that person also sends the second
    // voice's lines.
    const Participant& second = others.value(1, first);
    const QString roomId = room.roomId();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Builds one RoomMessage payload with a fresh id, the shared timestamp and a style. Size
    // defaults to 15, and colour defaults to empty.
    const auto line = [&](const Participant& from, const QString& text, bool bold = false,
                          const QString& colour = {}, int size = 15) {
        return QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {QStringLiteral("roomId"), roomId},
                           {QStringLiteral("sender"), identityOf(from)},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("style"), QJsonObject{{QStringLiteral("bold"), bold},
                                                                 {QStringLiteral("color"), colour},
                                                                 {QStringLiteral("size"), size}}},
                           {QStringLiteral("sentAt"), now},
                           {QStringLiteral("imageId"), QJsonValue()}};
    };
    const auto deliver = [&](const QString& event, const QJsonObject& payload) {
        // Each payload is wrapped in a one-element JSON array before handleEvent, as the hub
        // receives events from the service.
        hub.handleEvent(event, JsonNode(QJsonValue(QJsonArray{payload})));
    };
    const QString me = room.session()->meName();
    deliver(QStringLiteral("RoomMessage"),
            line(first, QStringLiteral("مساء الخير يا جماعة 🌙✨ كيف الحال؟"), true));
    deliver(QStringLiteral("RoomMessage"),
            line(second, QStringLiteral("Hello everyone! 👋😀 How is the evening going?"), false,
                 QStringLiteral("#0e7490")));
    // Mentions the user by their session name, so the line that names the user is shown.
    deliver(QStringLiteral("RoomMessage"), line(first, QStringLiteral("@%1, welcome! 🎉💐").arg(me), true));
    QJsonObject announcement{
        {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("roomId"), roomId},
        {QStringLiteral("sender"), identityOf(first)},
        {QStringLiteral("message"), QStringLiteral("Poetry night at nine 🎤\nأمسية شعرية الساعة التاسعة")},
        {QStringLiteral("sentAt"), now},
        {QStringLiteral("popup"), false},
        {QStringLiteral("adminsOnly"), false}};
    deliver(QStringLiteral("RoomBroadcast"), announcement);
    deliver(QStringLiteral("RoomMessage"),
            line(second, QStringLiteral("الشاي جاهز ☕ والقهوة كمان 😍 who wants some? 🍰🍩"), false, {}, 17));
    deliver(QStringLiteral("RoomSettingsChanged"),
            QJsonObject{{QStringLiteral("roomId"), roomId}, {QStringLiteral("changedBy"), first.name}});
    deliver(QStringLiteral("RoomMessage"), line(first, QStringLiteral("👍👍 تمام")));
    for (int i = 0; i < privateLines; ++i) {
        QJsonObject privateLine = line(first, i == 0 ? QStringLiteral("مرحبا! عندي سؤال 🙂")
                                                     : QStringLiteral("Are you there? 👀"));
        // The toId field, set to the user's id, turns an ordinary line into a private one
        // addressed to the user.
        privateLine.insert(QStringLiteral("toId"), room.session()->meId());
        deliver(QStringLiteral("PrivateMessage"), privateLine);
    }
    // Success is judged by the room screen's timeline holding at least eight entries after all the
    // deliveries.
    return room.screen()->timelineModel().count() >= 8;
}

/// An item of the room window by name, once it is visible.
QQuickItem* roomItem(Stage& stage, const QString& name) {
    QQuickItem* item = nullptr;
    // Polls until an item of that name is visible in the subject window. After the default ten
    // seconds it gives null.
    waitUntil([&] { return (item = visibleItem(stage.subject->contentItem(), name)) != nullptr; });
    return item;
}

/// Joins a room, fills its chat, and lets `then` open what the scene shows.
std::function<bool(Stage&)> roomScene(QString roomId, JoinChoice choice, QString name, QString password,
                                      int privateLines = 0,
                                      std::function<bool(Stage&, RoomWindow&)> then = {}) {
    // Captures everything by value, because the function runs later, once for each variant, long
    // after roomScene has returned.
    return [=](Stage& stage) {
        const auto session = joinRoom(stage, roomId, choice, name, password);
        RoomWindow* room = session ? openRoom(stage, *session) : nullptr;
        if (!room || !fillChat(*room, privateLines))
            return false;
        // A scene without a then step is just the joined room with its filled chat.
        return !then || then(stage, *room);
    };
}

/// Plays a voice-like warble into the microphone the window hears (the default source of the
/// local sound server: the null device fed through `micFeed`), for `seconds`.
std::unique_ptr<QProcess> speakIntoMicrophone(const QString& micFeed, double seconds) {
    auto player = std::make_unique<QProcess>();
    // pacat plays raw mono 16-bit little-endian samples at 48 kHz into the named device, with a 20
    // ms latency.
    player->start(QStringLiteral("pacat"),
                  {QStringLiteral("--playback"), QStringLiteral("--device=") + micFeed,
                   QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                   QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    // If pacat has not started within 3 s, the caller gets no player and the voice scene fails.
    if (!player->waitForStarted(3000))
        return nullptr;
    // One sample per 1/48000 s, two bytes each. For example, 20 seconds give 960000 samples and
    // 1920000 bytes.
    const int count = static_cast<int>(seconds * 48000);
    QByteArray samples(count * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(samples.data());
    for (int i = 0; i < count; ++i) {
        const double t = i / 48000.0;
        // A 220 Hz voice whose loudness rises and falls four times a second.
        const double envelope = 0.35 + 0.3 * std::sin(2 * M_PI * 4 * t);
        out[i] = static_cast<std::int16_t>(32767 * envelope * std::sin(2 * M_PI * 220 * t));
    }
    // The whole buffer is written at once. Closing the write channel then gives pacat the end of
    // its input.
    player->write(samples);
    player->closeWriteChannel();
    // The process keeps playing only while this object lives, which is why the voice scene stores
    // it in the stage's keep list.
    return player;
}

/// Waits for an asynchronous answer; none when it failed or took too long.
template <typename T> std::optional<Result<T>> awaitAnswer(AsyncResult<T> pending, int timeoutMs = 15000) {
    // No value means the wait timed out. A value may still hold a failed Result, which callers
    // test separately.
    std::optional<Result<T>> answer;
    QObject receiver;
    QCoro::connect(std::move(pending), &receiver, [&answer](const Result<T>& r) { answer = r; });
    waitUntil([&] { return answer.has_value(); }, timeoutMs);
    return answer;
}

/// Someone else in the room with a camera on (the test pattern), its media through the real
/// engine; gone with the returned object. Sets `id` to the participant's id.
std::unique_ptr<QObject> cameraOwner(Stage& stage, const QString& roomId, QString& id) {
    // A member account: joining again ends the session (and frees the places) of the last picture.
    const auto session =
        joinRoom(stage, roomId, JoinChoice::Member, QStringLiteral("member"), QStringLiteral("memberpass1"));
    if (!session)
        return nullptr;
    id = session->identity.id;
    VoiceApi voice(stage.context.http());
    // Takes a camera place for the new session, then asks for a media token. Both answers must
    // arrive and succeed before the engine is built.
    const auto place = awaitAnswer(voice.setCameraPlace(roomId, session->sessionToken, true));
    const auto token = awaitAnswer(voice.token(roomId, session->sessionToken));
    if (!place || !*place || !token || !*token)
        return nullptr;
    // Static, so the translator outlives every engine this function builds and returns.
    static const Translator translator{Translations::builtIn()};
    auto* input = new media::QtAudioInput(translator);
    auto* output = new media::QtAudioOutput(translator);
    auto* camera = new media::TestPatternInput(stage.context.scheduler(), stage.context.clock());
    // The engine owns its ports, so they outlive its leaving the room.
    auto engine = std::make_unique<media::livekit::LiveKitMediaClient>(*input, *output, camera);
    // Parenting the ports to the engine means that destroying the returned object also destroys
    // them. The caller only keeps the engine.
    for (QObject* port : std::initializer_list<QObject*>{input, output, camera})
        port->setParent(engine.get());
    const auto connected =
        awaitAnswer(engine->connectTo((*token)->url, (*token)->token, media::RoomOptions{}));
    if (!connected || !*connected)
        return nullptr;
    const auto on = awaitAnswer(engine->setCameraEnabled(true, media::CameraCapture{}));
    if (!on || !*on)
        return nullptr;
    // The connected engine is returned as a QObject. Dropping it ends the other participant's
    // media and camera.
    return engine;
}

/// Delivers a camera-view signal to the room window as the hub delivers it.
void deliverCameraSignal(RoomWindow& room, const QString& fromId, const QString& fromName,
                         const QString& action) {
    // Wraps the signal payload in a one-element array, the same shape fillChat uses for chat
    // events.
    room.hub()->handleEvent(
        QStringLiteral("CameraViewSignal"),
        JsonNode(QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("roomId"), room.roomId()},
                                                   {QStringLiteral("fromId"), fromId},
                                                   {QStringLiteral("fromName"), fromName},
                                                   {QStringLiteral("action"), action}}})));
}

/// Opens a popup of the room window by calling `open` on the object with that name.
bool openPopup(Stage& stage, const QString& name) {
    QObject* popup = findObject<QObject>(stage.subject->contentItem(), name);
    // Invoking open is not enough on its own. The popup counts as open only once its opened
    // property turns true.
    return popup && QMetaObject::invokeMethod(popup, "open") &&
           waitUntil([&] { return popup->property("opened").toBool(); });
}

// Built once, on the first call. main shoots each entry in four variants, in this order.
const QList<Scene>& scenes() {
    static const QList<Scene> all{
        {QStringLiteral("home-featured"),
         [](Stage& stage) {
             // The plain home screen, ready as soon as the room list has rooms.
             return waitUntil([&] { return roomsShown(stage.window); });
         }},
        {QStringLiteral("home-flag-zone"),
         [](Stage& stage) {
             if (!waitUntil([&] { return stage.home() && roomsShown(stage.window); }))
                 return false;
             // Picks the "sa" zone, then waits until rooms show again and the home model is no
             // longer dimmed.
             stage.home()->selectZone(QStringLiteral("sa"));
             return waitUntil([&] { return roomsShown(stage.window) && !stage.home()->dimmed(); });
         }},
        {QStringLiteral("home-search"),
         [](Stage& stage) {
             // Search text is set through the UI preferences. The scene is ready when the header
             // shows the translated search-results title over a filled, undimmed list.
             stage.context.uiPreferences().setRoomSearch(QStringLiteral("room"));
             return waitUntil([&] {
                 return stage.home() &&
                        stage.home()->headerTitle() ==
                            stage.context.translator().translate(u"home.searchResults") &&
                        roomsShown(stage.window) && !stage.home()->dimmed();
             });
         }},
        {QStringLiteral("home-favourites-empty"),
         [](Stage& stage) {
             // Each shot starts from fresh storage, so favourites mode has no favourites and the
             // noRooms placeholder becomes visible.
             stage.context.uiPreferences().setFavoritesMode(true);
             return waitUntil([&] {
                 return visibleItem(stage.window.contentItem(), QStringLiteral("noRooms")) != nullptr;
             });
         }},
        {QStringLiteral("menu-open"),
         [](Stage& stage) {
             if (!waitUntil([&] { return roomsShown(stage.window); }))
                 return false;
             QObject* menu = findObject<QObject>(stage.window.contentItem(), QStringLiteral("appMenu"));
             // Only whether open could be invoked is checked. shoot's frame wait then gives the
             // menu time to draw.
             return menu && QMetaObject::invokeMethod(menu, "open");
         }},
        {QStringLiteral("about"),
         [](Stage& stage) {
             if (!waitUntil([&] { return roomsShown(stage.window); }))
                 return false;
             QObject* about = findObject<QObject>(stage.window.contentItem(), QStringLiteral("aboutDialog"));
             // Same as the menu scene, but for the about dialog.
             return about && QMetaObject::invokeMethod(about, "open");
         }},
        {QStringLiteral("join-guest"),
         [](Stage& stage) {
             return showJoinWindow(stage);
         }},
        {QStringLiteral("join-registered"),
         [](Stage& stage) {
             return showJoinWindow(stage, [](JoinForm& form, QQuickWindow& window) {
                 // After the failed join, the avatar button's clicked signal is emitted too, so
                 // what it opens shows in the same picture.
                 form.setMode(JoinForm::Mode::Registered);
                 form.setUsername(QStringLiteral("Sara"));
                 form.join(); // the room password is missing: the error and its field show
                 if (QObject* avatar =
                         findObject<QObject>(window.contentItem(), QStringLiteral("avatarButton")))
                     QMetaObject::invokeMethod(avatar, "clicked");
             });
         }},
        {QStringLiteral("join-member-names"),
         [](Stage& stage) {
             // Two saved members: the most recent sets the form up, the list shows both.
             stage.context.environment().storage->setItem(
                 QStringLiteral("tarnwick.savedLogins"),
                 QStringLiteral(R"([{"mode":"member","username":"Layla","avatarIndex":8},)"
                                R"({"mode":"member","username":"Omar","avatarIndex":33}])"));
             // Emits recentButton's clicked signal, so the list of both saved names is open for
             // the picture.
             return showJoinWindow(stage, [](JoinForm&, QQuickWindow& window) {
                 if (QObject* names =
                         findObject<QObject>(window.contentItem(), QStringLiteral("recentButton")))
                     QMetaObject::invokeMethod(names, "clicked");
             });
         }},
        {QStringLiteral("join-knocking"),
         [](Stage& stage) {
             // The demo's gate room lets nobody in unasked.
             const JoinTarget gate{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e03"),
                                   QStringLiteral("The Gate Lounge")};
             // Keeps a pointer to the form beyond setUp, so the wait below can read its status
             // after the join started.
             JoinForm* knocking = nullptr;
             const bool shown = showJoinWindow(
                 stage,
                 [&knocking](JoinForm& form, QQuickWindow&) {
                     form.setUsername(QStringLiteral("Visitor"));
                     form.join();
                     knocking = &form;
                 },
                 gate);
             // Ready only once the form's status turns to Knocking, and not merely once the window
             // is shown.
             return shown &&
                    waitUntil([&] { return knocking->statusKind() == JoinForm::StatusKind::Knocking; });
         }},
        {QStringLiteral("room-waiting"),
         [](Stage& stage) {
             // A room window nobody hands a session to waits for one.
             const WindowAddress room{WindowKind::Room, kRiyadhRoom};
             // Opens the room window directly by its label, skipping join and handover, so it
             // never receives a session.
             if (!stage.context.windows().openOrFocus(
                     labelFor(room), WindowOptions::forWindow(room, QStringLiteral("Lobby"))))
                 return false;
             return waitUntil([&] {
                 OpenWindow* open = stage.windows.find(labelFor(room));
                 stage.subject = open ? open->window : nullptr;
                 return stage.subject && stage.subject->isVisible();
             });
         }},
        {QStringLiteral("room-classic"), roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"),
                                                   QStringLiteral("memberpass2"))},
        {QStringLiteral("room-modern"), roomScene(kCairoRoom, JoinChoice::Guest, QStringLiteral("Noor"), {})},
        {QStringLiteral("room-sales"), roomScene(kSalesRoom, JoinChoice::Guest, QStringLiteral("Noor"), {})},
        {QStringLiteral("room-private"),
         roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"), QStringLiteral("memberpass2"),
                   2,
                   [](Stage& stage, RoomWindow& room) {
                       // A second chat, open and read, beside the one with unread lines.
                       const QString peer = room.screen()->chats().chats().first().peerId;
                       // Opens a private chat with the first participant who is neither the user
                       // nor the peer of the chat that already holds unread lines.
                       for (const Participant& someone : *room.hub()->participants()) {
                           if (someone.id != peer && someone.id != room.session()->meId()) {
                               room.screen()->openPrivateChat(someone.id);
                               break;
                           }
                       }
                       room.screen()->selectChat({});
                       return roomItem(stage, QStringLiteral("privateTab")) != nullptr;
                   })},
        {QStringLiteral("room-smileys"), roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"),
                                                   QStringLiteral("memberpass2"), 0,
                                                   [](Stage& stage, RoomWindow&) {
                                                       // Nothing picked yet: the picker opens on its first
                                                       // group.
                                                       return openPopup(stage,
                                                                        QStringLiteral("smileyPicker"));
                                                   })},
        {QStringLiteral("room-saved-lines"),
         roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"), QStringLiteral("memberpass2"),
                   0,
                   [](Stage& stage, RoomWindow& room) {
                       // Saves four lines, one of them empty, then opens the dialog that lists
                       // them.
                       room.screen()->saveLines({QStringLiteral("السلام عليكم 🌹"),
                                                 QStringLiteral("Good evening!"),
                                                 {},
                                                 QStringLiteral("BRB ☕")});
                       return openPopup(stage, QStringLiteral("savedLinesDialog"));
                   })},
        {QStringLiteral("room-profile"),
         roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"), QStringLiteral("memberpass2"),
                   0,
                   [](Stage& stage, RoomWindow& room) {
                       QObject* card =
                           findObject<QObject>(stage.subject->contentItem(), QStringLiteral("profileCard"));
                       // The card is shown for whoever comes first in the participant list.
                       const QString someone = room.hub()->participants()->first().id;
                       return card && QMetaObject::invokeMethod(card, "show", Q_ARG(QVariant, someone)) &&
                              waitUntil([&] { return card->property("opened").toBool(); });
                   })},
        {QStringLiteral("room-member-menu"),
         roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"), QStringLiteral("memberpass2"),
                   0,
                   [](Stage& stage, RoomWindow& room) {
                       // Someone else's row: its social items, then the staff's submenu when allowed.
                       QQuickItem* list = roomItem(stage, QStringLiteral("membersList"));
                       QObject* menu =
                           findObject<QObject>(stage.subject->contentItem(), QStringLiteral("memberMenu"));
                       const QString someone = room.hub()->participants()->first().id;
                       // openMenu receives the participant's id, the list itself as the anchor
                       // item, and the offsets 120 and 40.
                       return list && menu &&
                              QMetaObject::invokeMethod(list, "openMenu", Q_ARG(QVariant, someone),
                                                        Q_ARG(QVariant, QVariant::fromValue(list)),
                                                        Q_ARG(QVariant, 120), Q_ARG(QVariant, 40)) &&
                              waitUntil([&] { return menu->property("opened").toBool(); });
                   })},
        {QStringLiteral("room-voice"),
         roomScene(kRiyadhRoom, JoinChoice::Member, QStringLiteral("member2"), QStringLiteral("memberpass2"),
                   0,
                   [](Stage& stage, RoomWindow& room) {
                       // A mic place taken, and someone talking into the microphone: the meter moves.
                       VoiceController& voice = *room.screen()->voice();
                       using Mic = VoiceController::MicState;
                       // The mic reporting Off marks voice as up. Only then is it toggled, and the
                       // scene waits for it to report On.
                       if (!waitUntil([&] { return voice.mic() == Mic::Off; }, 20000))
                           return false;
                       voice.toggleMic();
                       if (!waitUntil([&] { return voice.mic() == Mic::On; }, 15000))
                           return false;
                       // Plays 20 seconds of warble into the microphone feed, which is long enough
                       // to outlast the meter wait and the picture.
                       auto talking = speakIntoMicrophone(QStringLiteral("tarnwick_mic_a_feed"), 20);
                       if (!talking)
                           return false;
                       // Kept in the stage so the sound goes on until shoot has taken the picture.
                       stage.keep.push_back(std::move(talking));
                       return waitUntil(
                           [&] {
                               // Each poll advances the meter so its value follows the sound. The
                               // scene is ready once it passes 0.4.
                               voice.advanceMeter();
                               return voice.meter() > 0.4;
                           },
                           10000);
                   })},
        {QStringLiteral("room-cameras"),
         roomScene(kEnglishRoom, JoinChoice::Member, QStringLiteral("member2"), QStringLiteral("memberpass2"),
                   0,
                   [](Stage& stage, RoomWindow& room) {
                       // Watching someone's camera, the user's own camera on, and that someone
                       // asking to watch it.
                       const auto failed = [](const char* what) {
                           // Prints which step failed to stderr, since shoot only reports FAILED
                           // and the path.
                           std::fprintf(stderr, "room-cameras: %s\n", what);
                           return false;
                       };
                       VoiceController& voice = *room.screen()->voice();
                       CameraViews& cameras = *room.screen()->cameras();
                       using Camera = VoiceController::CameraState;
                       // As in the voice scene, the camera reporting Off marks voice as up.
                       if (!waitUntil([&] { return voice.camera() == Camera::Off; }, 20000))
                           return failed("voice did not come up");
                       const QString name = QStringLiteral("member");
                       QString owner;
                       // cameraOwner joins as the "member" account while this scene is "member2",
                       // so the camera belongs to another participant. owner receives that
                       // participant's id.
                       auto publisher = cameraOwner(stage, room.roomId(), owner);
                       if (!publisher)
                           return failed("nobody else has a camera on");
                       stage.keep.push_back(std::move(publisher));
                       if (!waitUntil([&] { return cameras.memberCamera(owner) == MemberCamera::Available; },
                                      20000))
                           return failed("the other camera does not show as on");
                       // Starts watching the owner, feeds in the owner's ACCEPT as if it came from
                       // the hub, then turns the user's own camera on.
                       cameras.watch(owner);
                       deliverCameraSignal(room, owner, name, QStringLiteral("ACCEPT"));
                       voice.toggleCamera();
                       if (!waitUntil(
                               [&] {
                                   // Ready when the own camera is on, the owner is among the
                                   // camera participants, and the strip has at least one view.
                                   return voice.camera() == Camera::On &&
                                          voice.cameraParticipantIds().contains(owner) &&
                                          cameras.stripModel()->count() > 0;
                               },
                               20000))
                           return failed("no camera shows");
                       // A REQUEST from the same person makes them ask to watch the user's camera.
                       // The scene waits until the request is listed.
                       deliverCameraSignal(room, owner, name, QStringLiteral("REQUEST"));
                       if (!waitUntil([&] { return cameras.requests().contains(owner); }))
                           return failed("the request did not arrive");
                       // A second of pictures, so both views show one.
                       QEventLoop settle;
                       // Runs the event loop for 1.5 s, so that video frames reach both views
                       // before the grab.
                       QTimer::singleShot(1500, &settle, &QEventLoop::quit);
                       settle.exec();
                       return true;
                   })},
        {QStringLiteral("room-ended"),
         [](Stage& stage) {
             // The same account joining again ends the first session, as signing in elsewhere does.
             const auto session =
                 joinAsMember(stage, QStringLiteral("member"), QStringLiteral("memberpass1"));
             // First the member session opens its room window and waits until its hub connects.
             RoomWindow* room = session ? openRoom(stage, *session) : nullptr;
             if (!room || !waitUntil([&] { return room->hub()->status() == RoomHub::Status::Connected; }))
                 return false;
             // A second join with the same account follows. The scene is ready when the first room
             // window's state turns Ended.
             return joinAsMember(stage, QStringLiteral("member"), QStringLiteral("memberpass1")) &&
                    waitUntil([&] { return room->state() == RoomWindow::State::Ended; });
         }},
        {QStringLiteral("splash"),
         [](Stage& stage) {
             // Ready once the splash status shows any text. This scene's window asks the silent
             // update host.
             return waitUntil([&] {
                 const QQuickItem* status =
                     visibleItem(stage.window.contentItem(), QStringLiteral("splashStatus"));
                 return status && !status->property("text").toString().isEmpty();
             });
         },
         UpdateFeed::Silent},
        {QStringLiteral("update-dialog"),
         [](Stage& stage) {
             // Ready when the update dialog is open over a filled room list. This scene's window
             // asks the offering update host.
             return waitUntil([&] {
                 const QObject* dialog =
                     findObject<QObject>(stage.window.contentItem(), QStringLiteral("updateDialog"));
                 return dialog && dialog->property("opened").toBool() && roomsShown(stage.window);
             });
         },
         UpdateFeed::Offering},
    };
    return all;
}

bool shoot(const HostConfig& config, const UpdateHosts& hosts, const Variant& variant, const Scene& scene,
           const QDir& out) {
    // Each shot gets its own temporary directory and storage, so no login, favourite or setting
    // carries from one picture to the next.
    QTemporaryDir dataDir;
    LocalStorage storage(dataDir.filePath(QStringLiteral("local-storage.json")));
    const QString theme = variant.dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The theme is written into storage before any window exists, so the first frame already has
    // it. A failed write fails the shot.
    if (!storage.setItem(QStringLiteral("tarnwick.ui:ui"),
                         QStringLiteral(R"({"state":{"theme":"%1"},"version":1})").arg(theme)))
        return false;
    // The environment has no bridge and no colour scheme. An update service is added only for
    // scenes that ask for one.
    AppEnvironment environment{.settings = config.settings,
                               .constants = config.constants,
                               .storage = &storage,
                               .bridge = nullptr,
                               .systemLanguage = languageCode(variant.language),
                               .colorScheme = nullptr,
                               .updates = nullptr};
    std::unique_ptr<HostUpdateService> updates;
    if (scene.updates != UpdateFeed::None) {
        // Silent and Offering pick between the two manifest addresses given on the command line.
        const QString endpoint = scene.updates == UpdateFeed::Silent ? hosts.silent : hosts.offering;
        updates =
            std::make_unique<HostUpdateService>(UpdaterSettings{endpoint, config.updater.publicKey},
                                                *SemVer::parse(config.productVersion), platformInstaller());
        environment.updates = updates.get();
    }
    // The window host lives only for this shot, so the windows it creates go with it at the end of
    // the function.
    WindowHost windows(environment);
    QQuickWindow* main = windows.createMain(config.productName);
    if (!main)
        return false;
    main->show();
    // Every scene starts from the main window and its context, which is found under the label
    // "main".
    Stage stage{*main, *windows.find(QStringLiteral("main"))->context, windows, nullptr, {}};
    const bool ready = scene.prepare(stage);
    // Grabs the window the scene chose, or the main window when it chose none.
    QQuickWindow& subject = stage.subject ? *stage.subject : *main;
    waitForFrame(subject);
    // On a busy machine the room's page may still show its spinner: wait for the chat's lines.
    if (ready && scene.name.startsWith(QStringLiteral("room-")) &&
        scene.name != QStringLiteral("room-waiting")) {
        // The result of this wait is ignored. The picture is taken even if the timeline never
        // fills.
        waitUntil([&] {
            const auto* timeline = findObject<QQuickItem>(subject.contentItem(), QStringLiteral("timeline"));
            return timeline && timeline->isVisible() && timeline->property("count").toInt() > 0;
        });
        waitForFrame(subject);
    }
    const QString path = out.filePath(QStringLiteral("%1-%2.png").arg(scene.name, variantName(variant)));
    // Nothing is grabbed when prepare failed. The path is still printed, marked FAILED.
    const bool saved = ready && subject.grabWindow().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    installApplicationIcon();
    // Exactly three arguments are required. The exit code is 2 for wrong usage, 1 for a bad
    // configuration or any failed shot, and 0 otherwise.
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarnwick-screenshots OUTDIR SILENT_MANIFEST_URL OFFERING_MANIFEST_URL\n"
                             "(with the local service running)\n");
        return 2;
    }
    const UpdateHosts hosts{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])};
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The configuration is built from the compiled-in settings. An error text is printed and the
    // run stops before any window opens.
    const auto config = buildHostConfig(compiledSettings());
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(config.error()));
        return 1;
    }
    // TARNWICK_SCENES=a,b shoots only those scenes (while working on them).
    const QStringList only =
        qEnvironmentVariable("TARNWICK_SCENES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool ok = true;
    for (const Scene& scene : scenes()) {
        if (!only.isEmpty() && !only.contains(scene.name))
            continue;
        // Four pictures per scene: English and Arabic, each in light and dark.
        for (const Language language : {Language::En, Language::Ar}) {
            for (const bool dark : {false, true})
                ok = shoot(*config, hosts, {language, dark}, scene, out) && ok;
        }
    }
    return ok ? 0 : 1;
}
