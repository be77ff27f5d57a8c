// SPDX-License-Identifier: MIT
#include "media/livekit/FfiClient.h"

#include "foundation/async/Deferred.h"
#include "foundation/logging/Logger.h"
#include "media/livekit/FfiLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <Version.h>
#include <atomic>
#include <cstring>
#include <ffi.pb.h>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarnwick::media::livekit {

namespace {

// Constructed on first use and shared by every function in this file; it writes under the same
// "livekit" category as the media client's own logger.
const Logger& log() {
    static const Logger logger(QStringLiteral("livekit"));
    return logger;
}

// Set once the engine is initialized; the callback and handle drops reach the client through it.
std::atomic<FfiClient*> g_client = nullptr;
// Set by disposeAtExit once the client pointer has been cleared, so a later instance() fails
// instead of loading and initializing the engine a second time after it was disposed.
std::atomic<bool> g_disposed = false;

// Calls into the engine from any thread pass this gate, and disposing closes it and waits for the
// calls inside: the engine panics (and aborts the process) when a handle is dropped or a request
// made on one of its threads while it shuts down.
std::atomic<bool> g_closing = false;
// The number of EngineCall guards alive on all threads; disposeAtExit spins until it falls to zero
// after closing the gate.
std::atomic<int> g_inside = 0;

// Scope guard around one call into the engine. The counter is raised before the gate is read: the
// other way round, a thread could read the gate open, disposeAtExit could then close it and see
// nobody inside, and the call would run during shutdown. A guard that finds the gate closed still
// counts itself until it is destroyed.
class EngineCall {
public:
    EngineCall() {
        ++g_inside;
        m_open = !g_closing.load();
    }
    ~EngineCall() { --g_inside; }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
    // True when the gate was open as this guard was made; callers skip the engine when it is
    // false.
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

// The name this program gives the engine: the library knows a fixed list of SDK names (its own
// strings list js, ios, swift, android, flutter, go, unity, reactnative, python, cpp, esp32) and
// logs any other as unknown.
constexpr auto kSdkName = "cpp";

// Every engine-level failure in this file shares MEDIA_ENGINE_FAILED; only the cause differs, for
// example "the engine was shut down" or "unreadable answer".
AppError engineError(const QString& cause) {
    AppError error = AppError::make(ErrorKind::Native, QStringLiteral("The voice engine failed."),
                                    QStringLiteral("MEDIA_ENGINE_FAILED"));
    error.cause = cause;
    return error;
}

// The async id of a callback event: every callback message carries one as its `async_id` field.
std::optional<std::uint64_t> asyncIdOf(const proto::FfiEvent& event) {
    // Uses protobuf reflection rather than a switch over every callback type: it finds which
    // member of the event's "message" oneof is set and reads that submessage's async_id, but only
    // when that field is a uint64 and present. A member that is not a message, or that has no such
    // field or leaves it unset, gives nullopt, and dispatch then treats the event as no answer.
    const auto* reflection = event.GetReflection();
    const auto* oneof = event.GetDescriptor()->FindOneofByName("message");
    const auto* field = oneof ? reflection->GetOneofFieldDescriptor(event, oneof) : nullptr;
    if (!field || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
        return std::nullopt;
    const auto& message = reflection->GetMessage(event, field);
    const auto* idField = message.GetDescriptor()->FindFieldByName("async_id");
    if (!idField || idField->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_UINT64 ||
        !message.GetReflection()->HasField(message, idField))
        return std::nullopt;
    return message.GetReflection()->GetUInt64(message, idField);
}

} // namespace

// The id is zeroed through exchange before it is dropped, so a second reset, or the destructor
// after a reset, does nothing; a default-made or moved-from handle (id 0) never reaches the
// engine.
void FfiHandle::reset() {
    if (m_id != 0)
        FfiClient::dropHandle(std::exchange(m_id, 0));
}

// Held behind a pointer, so the header needs neither the library nor the maps. The waiters map has
// no lock: dispatch reads it on the client's thread, where receive queues events. Each sink map
// has its own mutex because receive reads it on the engine's threads while the owner adds and
// removes sinks.
struct FfiClient::State {
    std::unique_ptr<FfiLibrary> library;
    // Ours start high, away from the ids the engine numbers itself.
    std::atomic<std::uint64_t> nextAsyncId = std::uint64_t{1} << 40;
    // One-shot handlers by async id; dispatch removes each one before calling it.
    std::unordered_map<std::uint64_t, std::function<void(const Event&)>> waiters;
    std::mutex audioMutex;
    std::unordered_map<std::uint64_t, AudioSink> audioSinks;
    std::mutex videoMutex;
    std::unordered_map<std::uint64_t, VideoSink> videoSinks;
};

FfiClient::FfiClient()
    : m_state(std::make_unique<State>()) {
}

FfiClient::~FfiClient() = default;

// On the first call it loads the library, makes the single client, publishes it in g_client,
// initializes the engine with receive as its callback, and registers disposeAtExit to run when the
// application object goes. g_client is stored before initialize, so a callback that arrives during
// initialization already finds the client. Later calls return the stored pointer; after disposal
// they fail.
Result<FfiClient*> FfiClient::instance() {
    if (FfiClient* client = g_client.load())
        return client;
    if (g_disposed)
        return std::unexpected(engineError(QStringLiteral("the engine was shut down")));
    auto library = FfiLibrary::load();
    if (!library)
        return std::unexpected(library.error());
    // Lives until the process ends: the engine's threads may call back until it is disposed.
    auto* client = new FfiClient;
    // Puts the client on the application thread, so the dispatch calls that receive queues run
    // there. Without an application object it stays on the calling thread.
    if (auto* app = QCoreApplication::instance())
        client->moveToThread(app->thread());
    client->m_state->library = std::move(*library);
    log().info(QStringLiteral("engine loaded from %1").arg(client->m_state->library->path()));
    g_client = client;
    client->m_state->library->functions().initialize(&FfiClient::receive, true, kSdkName, TARNWICK_VERSION);
    // Qt runs post routines when the QCoreApplication is destroyed, so the engine is disposed
    // before the process exits.
    qAddPostRoutine(&FfiClient::disposeAtExit);
    return client;
}

// Closing the gate first makes every new EngineCall see it closed. The spin then waits for calls
// already inside (callbacks in receive, requests, handle drops) to leave before dispose is called.
// Clearing g_client makes a second run return early.
void FfiClient::disposeAtExit() {
    g_closing = true;
    while (g_inside.load() != 0)
        std::this_thread::yield();
    FfiClient* client = g_client.exchange(nullptr);
    if (!client)
        return;
    g_disposed = true;
    // Closes every room and forgets the callback; handles dropped after this are ignored.
    client->m_state->library->functions().dispose();
}

// Serializes the request, hands the bytes to the engine and parses the answer it returns at once.
// The returned id owns the answer's buffer and is dropped right after parsing, so the answer is
// parsed out of the buffer before the buffer can go. An id of 0 means the engine refused the
// request.
Result<proto::FfiResponse> FfiClient::request(const proto::FfiRequest& request) {
    const EngineCall call;
    if (!call)
        return std::unexpected(engineError(QStringLiteral("the engine was shut down")));
    // An incomplete request is only logged; it is still sent, serialized partially.
    if (!request.IsInitialized())
        log().error(QStringLiteral("request without required fields: %1")
                        .arg(QString::fromStdString(request.InitializationErrorString())));
    std::string bytes;
    request.SerializePartialToString(&bytes);
    const std::uint8_t* answer = nullptr;
    std::size_t answerSize = 0;
    const std::uint64_t owner = m_state->library->functions().request(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &answer, &answerSize);
    if (owner == 0)
        return std::unexpected(
            engineError(QStringLiteral("request %1 refused")
                            .arg(QString::fromStdString(
                                std::string(request.GetDescriptor()->FindOneofByName("message")->name())))));
    proto::FfiResponse response;
    const bool parsed = response.ParsePartialFromArray(answer, static_cast<int>(answerSize));
    dropHandle(owner);
    if (!parsed)
        return std::unexpected(engineError(QStringLiteral("unreadable answer")));
    return response;
}

std::uint64_t FfiClient::newAsyncId() {
    // Atomic post-increment, so concurrent callers get distinct ids: the first is 1 << 40
    // (1099511627776), the next one more.
    return m_state->nextAsyncId++;
}

// Registers a one-shot waiter that settles a Deferred with the event when dispatch finds it. A
// second registration under the same id replaces the first, and an answer that finds no waiter is
// dropped.
AsyncResult<FfiClient::Answer> FfiClient::callback(std::uint64_t asyncId) {
    Deferred<Answer> answer;
    m_state->waiters[asyncId] = [answer](const Event& event) {
        answer.settle(Answer{event});
    };
    return answer.result();
}

void FfiClient::onCallback(std::uint64_t asyncId, std::function<void(const Event&)> handler) {
    m_state->waiters[asyncId] = std::move(handler);
}

// Erasing an id that has no waiter does nothing. Erasing destroys the handler and whatever it
// captured.
void FfiClient::forgetCallback(std::uint64_t asyncId) {
    m_state->waiters.erase(asyncId);
}

// Replaces any sink already set for this stream. receive holds the same lock while it calls a
// sink, so removeAudioSink blocks until a call in progress has returned.
void FfiClient::setAudioSink(std::uint64_t streamHandle, AudioSink sink) {
    const std::lock_guard lock(m_state->audioMutex);
    m_state->audioSinks[streamHandle] = std::move(sink);
}

void FfiClient::removeAudioSink(std::uint64_t streamHandle) {
    const std::lock_guard lock(m_state->audioMutex);
    m_state->audioSinks.erase(streamHandle);
}

void FfiClient::setVideoSink(std::uint64_t streamHandle, VideoSink sink) {
    const std::lock_guard lock(m_state->videoMutex);
    m_state->videoSinks[streamHandle] = std::move(sink);
}

void FfiClient::removeVideoSink(std::uint64_t streamHandle) {
    const std::lock_guard lock(m_state->videoMutex);
    m_state->videoSinks.erase(streamHandle);
}

// Static, so FfiHandle destructors can call it without a client pointer. Nothing is dropped while
// the gate is closed, before the client exists or after disposal, and id 0 is skipped.
void FfiClient::dropHandle(std::uint64_t id) {
    const EngineCall call;
    FfiClient* client = call ? g_client.load() : nullptr;
    if (client && id != 0)
        client->m_state->library->functions().dropHandle(id);
}

// On the engine's threads: the bytes live for this call only, and it must not block.
void FfiClient::receive(const std::uint8_t* data, std::size_t size) {
    const EngineCall call;
    FfiClient* client = call ? g_client.load() : nullptr;
    if (!client)
        return;
    auto event = std::make_shared<proto::FfiEvent>();
    // Bytes that do not parse are discarded without a log.
    if (!event->ParsePartialFromArray(data, static_cast<int>(size)))
        return;
    if (event->has_audio_stream_event() && event->audio_stream_event().has_frame_received()) {
        const auto& stream = event->audio_stream_event();
        const auto& frame = stream.frame_received().frame();
        const auto& info = frame.info();
        {
            const std::lock_guard lock(client->m_state->audioMutex);
            const auto sink = client->m_state->audioSinks.find(stream.stream_handle());
            // A frame without a sink, or without a data pointer, is not delivered, but its handle
            // is still dropped below. The span covers samples_per_channel × num_channels values:
            // for example 480 per channel with 2 channels gives 960 interleaved samples.
            if (sink != client->m_state->audioSinks.end() && info.data_ptr() != 0) {
                const std::span samples(reinterpret_cast<const std::int16_t*>(info.data_ptr()),
                                        std::size_t{info.samples_per_channel()} * info.num_channels());
                sink->second(samples);
            }
        }
        // Dropped after the lock is released, whether a sink took the frame or not.
        dropHandle(frame.handle().id());
        return;
    }
    if (event->has_video_stream_event() && event->video_stream_event().has_frame_received()) {
        const auto& stream = event->video_stream_event();
        const auto& buffer = stream.frame_received().buffer();
        const auto& info = buffer.info();
        // Only RGBA pictures with a pointer and a nonzero size are copied; anything else is
        // dropped without a sink call.
        if (info.type() == proto::RGBA && info.data_ptr() != 0 && info.width() > 0 && info.height() > 0) {
            const std::lock_guard lock(client->m_state->videoMutex);
            const auto sink = client->m_state->videoSinks.find(stream.stream_handle());
            if (sink != client->m_state->videoSinks.end()) {
                // Copied out: the engine's buffer goes with its handle.
                const QSize size(static_cast<int>(info.width()), static_cast<int>(info.height()));
                QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_RGBA8888));
                if (frame.map(QVideoFrame::WriteOnly)) {
                    const auto* source = reinterpret_cast<const std::uint8_t*>(info.data_ptr());
                    // Copied row by row because the engine's stride and Qt's bytesPerLine may
                    // differ, and only width × 4 bytes per row are copied. For a width of 640 that
                    // is 2560 bytes; a stride of 0 from the engine means packed rows, so the
                    // source stride is 2560 too.
                    const std::size_t row = std::size_t{info.width()} * 4;
                    const std::size_t sourceStride = info.stride() ? info.stride() : row;
                    const auto stride = static_cast<std::size_t>(frame.bytesPerLine(0));
                    for (std::size_t y = 0; y < info.height(); ++y)
                        std::memcpy(frame.bits(0) + y * stride, source + y * sourceStride, row);
                    frame.unmap();
                    sink->second(frame);
                }
            }
        }
        // The engine's buffer goes now; the sink holds only the copied frame.
        dropHandle(buffer.handle().id());
        return;
    }
    // The lambda captures the shared event, so the event outlives this call until dispatch runs on
    // the client's thread.
    QMetaObject::invokeMethod(
        client, [client, event] { client->dispatch(event); }, Qt::QueuedConnection);
}

// The parameter is replaced first, so a token inside access_token=... becomes "<hidden>" and the
// second pattern then finds nothing left there; a token standing anywhere else becomes "<token>".
QString withoutSecrets(QString text) {
    // An address's access_token parameter, and any JWT (three base64url parts, the first a JSON
    // header, so it starts with "eyJ").
    static const QRegularExpression parameter(QStringLiteral(R"(access_token=[^&\s"']+)"));
    static const QRegularExpression jwt(
        QStringLiteral(R"(eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
    text.replace(parameter, QStringLiteral("access_token=<hidden>"));
    text.replace(jwt, QStringLiteral("<token>"));
    return text;
}

// Runs on the client's thread. Room events are re-emitted whole for every media client to filter
// by room handle. Log records whose level is numbered above LOG_WARN are skipped; LOG_ERROR
// becomes an error line and every other kept level a warning.
void FfiClient::dispatch(const Event& event) {
    switch (event->message_case()) {
    case proto::FfiEvent::kRoomEvent:
        emit roomEvent(event);
        return;
    case proto::FfiEvent::kLogs:
        for (const auto& record : event->logs().records()) {
            if (record.level() > proto::LOG_WARN)
                continue;
            const QString line =
                withoutSecrets(QString::fromStdString(record.target()) + QStringLiteral(": ") +
                               QString::fromStdString(record.message()));
            log().write(record.level() == proto::LOG_ERROR ? LogLevel::Error : LogLevel::Warn, line);
        }
        return;
    case proto::FfiEvent::kPanic:
        log().error(QStringLiteral("engine panic: %1").arg(QString::fromStdString(event->panic().message())));
        return;
    case proto::FfiEvent::kAudioStreamEvent:
    // Stream events that reach here are ones other than received frames, and they are ignored.
    case proto::FfiEvent::kVideoStreamEvent:
        return;
    default:
        break;
    }
    // Every other event is taken as a possible answer. The handler is moved out and erased before
    // it runs, so each waiter fires once, and a handler that registers a new waiter (as
    // captureNext's does) is not disturbed by the erase.
    if (const auto id = asyncIdOf(*event)) {
        const auto waiter = m_state->waiters.find(*id);
        if (waiter == m_state->waiters.end())
            return;
        auto handler = std::move(waiter->second);
        m_state->waiters.erase(waiter);
        handler(event);
    }
}

} // namespace tarnwick::media::livekit
