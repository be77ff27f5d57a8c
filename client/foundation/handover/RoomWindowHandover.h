// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "foundation/window/Subscription.h"
#include "foundation/window/WindowService.h"

#include <QHash>

namespace tarnwick {

class ToastQueue;

/// The main window's side of handing a join answer to its room window: the answer waits in a
/// table under the room window's label until that window says it is ready, and is handed out
/// once. A room window that reloads later finds nothing and shows the missing-session state.
class RoomWindowHandover {
public:
    RoomWindowHandover(WindowService& windows, ToastQueue& toasts);

    /// Listens for ready room windows and for join results (joined or held) from the join window.
    void start();

    /// Stores the session and opens (or focuses) the room window; a failed open drops the entry
    /// and shows an error toast with the host's text.
    std::expected<OpenOutcome, QString> openRoomWindow(const JoinResponse& session, int avatarIndex);

    bool hasPending(const QString& label) const { return m_pending.contains(label); }

private:
    struct Pending {
        JoinResponse session;
        int avatarIndex = 0;
    };

    void answerReady(const QJsonObject& ready);
    void takeJoined(const QJsonObject& joined);

    WindowService& m_windows;
    ToastQueue& m_toasts;
    QHash<QString, Pending> m_pending;
    Subscription m_ready;
    Subscription m_joined;
    Subscription m_held;
};

} // namespace tarnwick
