// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/window/Subscription.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace tarnwick {

class WindowContext;
class WindowService;

/// The room the join window is asked to show.
struct JoinTarget {
    QString id;
    QString title;

    QJsonObject toJson() const;
    friend bool operator==(const JoinTarget&, const JoinTarget&) = default;
};

/// The main window's memory of the room the join window should show: filled before the window
/// opens, and handed to the join window when it says it is ready.
class JoinTargetSlot {
public:
    explicit JoinTargetSlot(WindowService& windows);

    /// Keeps the target; from the first one on, the join window's ready message is answered.
    void remember(JoinTarget target);
    const std::optional<JoinTarget>& target() const { return m_target; }

private:
    WindowService& m_windows;
    std::optional<JoinTarget> m_target;
    Subscription m_ready;
};

/// Starts joining a room from the main window: a room window already open for it is brought
/// forward; otherwise the join window opens for the room, or, when it is open already, comes
/// forward and switches to it. A failure to open is shown as an error toast.
void openJoin(WindowContext& context, const JoinTarget& room);

} // namespace tarnwick
