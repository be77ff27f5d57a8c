// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"
#include "foundation/window/Subscription.h"
#include "foundation/window/WindowTable.h"

#include <QJsonObject>
#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick {

class WindowService;

/// A window's request for its session: it listens for the reply, sends its ready message to the
/// window that holds the session, and takes the first fitting reply within the time-out. The
/// reply counts only when it is for the room of the window's route.
class SessionRequest {
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};
    /// The accepted reply, or none after a time-out or a reply for another room.
    using Done = std::function<void(std::optional<QJsonObject> reply)>;

    SessionRequest(WindowService& windows, Scheduler& scheduler, WindowAddress address);
    ~SessionRequest();
    SessionRequest(const SessionRequest&) = delete;
    SessionRequest& operator=(const SessionRequest&) = delete;

    /// Asks once; later calls are ignored.
    void start(Done done);

private:
    void finish(std::optional<QJsonObject> reply);

    WindowService& m_windows;
    Scheduler& m_scheduler;
    WindowAddress m_address;
    Done m_done;
    Subscription m_listening;
    Timer m_timeout;
    bool m_started = false;
};

/// The room a reply of this window kind is for; empty when the kind accepts any reply.
std::optional<QString> replyRoomId(WindowKind kind, const QJsonObject& reply);
/// Whether a table-fitting reply also carries what this kind needs (the vote window its vote).
bool replyComplete(WindowKind kind, const QJsonObject& reply);

} // namespace tarnwick
