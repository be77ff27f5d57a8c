// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "foundation/window/Subscription.h"
#include "foundation/window/WindowService.h"

#include <functional>
#include <optional>

namespace tarnwick {

/// The owner's side of one secondary window of a room (management, account, me, vote request,
/// vote, warning): it keeps the value last asked for, opens or re-targets the window, and answers
/// the window's ready message with a copy of the session and that value. When it stops answering
/// it destroys the window it answered.
class SecondaryWindowLink {
public:
    /// The owner's session for this room, or none when it is not in the room with a token.
    using HandoffSource = std::function<std::optional<SessionHandoff>()>;

    SecondaryWindowLink(WindowService& owner, WindowAddress window, HandoffSource source);
    ~SecondaryWindowLink();
    SecondaryWindowLink(const SecondaryWindowLink&) = delete;
    SecondaryWindowLink& operator=(const SecondaryWindowLink&) = delete;

    /// Fields sent beside the session (`section`, `account`, `values`, `target`, `vote`); none
    /// means the window gets no reply for now.
    void setExtension(std::optional<QJsonObject> fields);

    /// Fills the value, then opens the window or, when it is open, brings it forward and sends it
    /// the new value. The error is the host's failure text.
    std::expected<OpenOutcome, QString> open(std::optional<QJsonObject> fields, const QString& title,
                                             std::optional<QPoint> position = std::nullopt);

    /// Stops answering and destroys the window if it was answered.
    void stop();

    const QString& label() const { return m_label; }

private:
    void answer(const QJsonObject& ready);

    WindowService& m_owner;
    WindowAddress m_window;
    QString m_label;
    HandoffSource m_source;
    std::optional<QJsonObject> m_extension;
    Subscription m_ready;
    bool m_answered = false;
};

/// The message that moves an open window of this kind to a new value, if the kind has one.
std::optional<std::pair<QString, QJsonObject>> retargetMessage(WindowKind kind, const QJsonObject& fields);

} // namespace tarnwick
