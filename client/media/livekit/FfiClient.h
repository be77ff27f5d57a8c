// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QObject>
#include <QVideoFrame>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace livekit::proto {
class FfiEvent;
class FfiRequest;
class FfiResponse;
class OwnedTrackPublication;
class RoomEvent;
} // namespace livekit::proto

namespace tarnwick::media::livekit {

namespace proto = ::livekit::proto;

/// The engine's text with every access token in it hidden: its messages quote the addresses and
/// the tokens the server refused.
QString withoutSecrets(QString text);

/// One handle the engine gave us: dropped exactly once, when this goes.
class FfiHandle {
public:
    FfiHandle() = default;
    explicit FfiHandle(std::uint64_t id)
        : m_id(id) {}
    ~FfiHandle() { reset(); }
    FfiHandle(FfiHandle&& other) noexcept
        : m_id(std::exchange(other.m_id, 0)) {}
    FfiHandle& operator=(FfiHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    FfiHandle(const FfiHandle&) = delete;
    FfiHandle& operator=(const FfiHandle&) = delete;

    std::uint64_t id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    void reset();

private:
    std::uint64_t m_id = 0;
};

/// The engine's one client in this process (the library has one callback): requests, the answers
/// to asynchronous requests by their id, room events, and the audio of received streams.
///
/// The engine calls back on its own threads. Events are parsed there and handed to the thread that
/// made this object, except received audio frames, which go straight to their sink from there.
class FfiClient : public QObject {
    Q_OBJECT

public:
    using Event = std::shared_ptr<const proto::FfiEvent>;
    /// A callback event as an awaited result (wrapped: a result of a bare shared_ptr trips up
    /// GCC 12's std::expected comparisons inside QCoro).
    struct Answer {
        Event event;
        const proto::FfiEvent* operator->() const { return event.get(); }
    };
    using AudioSink = std::function<void(std::span<const std::int16_t> samples)>;

    /// The client, loading and initializing the engine the first time; an AppError when the
    /// library is missing or unusable. Call it on the program's main thread.
    static Result<FfiClient*> instance();

    /// Sends one request and reads its immediate answer.
    Result<proto::FfiResponse> request(const proto::FfiRequest& request);

    /// A fresh id for an asynchronous request, to set as its request_async_id.
    std::uint64_t newAsyncId();
    /// The callback event carrying `asyncId`. Call before sending the request.
    [[nodiscard]] AsyncResult<Answer> callback(std::uint64_t asyncId);
    /// The same for callers that only need to hear of it (on this object's thread).
    void onCallback(std::uint64_t asyncId, std::function<void(const Event&)> handler);
    /// Forgets a waiter whose request failed to go out.
    void forgetCallback(std::uint64_t asyncId);

    /// Where the frames of a received audio stream go, called on the engine's threads; removing
    /// waits for a call in progress, so the sink is never called after.
    void setAudioSink(std::uint64_t streamHandle, AudioSink sink);
    void removeAudioSink(std::uint64_t streamHandle);
    /// The same for the pictures of a received video stream (asked for as RGBA).
    using VideoSink = std::function<void(const QVideoFrame& frame)>;
    void setVideoSink(std::uint64_t streamHandle, VideoSink sink);
    void removeVideoSink(std::uint64_t streamHandle);

    /// Drops a handle (FfiHandle does this itself).
    static void dropHandle(std::uint64_t id);

signals:
    /// A room event, for the connection whose room handle it names.
    void roomEvent(const tarnwick::media::livekit::FfiClient::Event& event);

private:
    FfiClient();
    ~FfiClient() override;

    static void receive(const std::uint8_t* data, std::size_t size);
    static void disposeAtExit();
    void dispatch(const Event& event);

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tarnwick::media::livekit
