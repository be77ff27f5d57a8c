// SPDX-License-Identifier: MIT
#include "foundation/handover/RoomWindowHandover.h"

#include "foundation/errors/ToastQueue.h"

namespace tarnwick {

// Takes references to the window service and toast queue, which must outlive this object because
// the listeners set up in start call back through this.
RoomWindowHandover::RoomWindowHandover(WindowService& windows, ToastQueue& toasts)
    : m_windows(windows)
    , m_toasts(toasts) {
}

// Nothing is answered until this runs, so a room window's ready message or a join result sent
// before start is not seen here.
void RoomWindowHandover::start() {
    m_ready = m_windows.listen(eventName(WindowKind::Room, u"ready"),
                               [this](const QJsonObject& ready) { answerReady(ready); });
    m_joined = m_windows.listen(eventName(WindowKind::Join, u"joined"),
                                [this](const QJsonObject& joined) { takeJoined(joined); });
    // A room on hold closes the join window; its message is shown here.
    m_held = m_windows.listen(eventName(WindowKind::Join, u"held"), [this](const QJsonObject& held) {
        // A held message without a "message" field shows an empty warning, since a missing JSON
        // value converts to an empty string.
        m_toasts.warning(held.value(u"message").toString());
    });
}

std::expected<OpenOutcome, QString> RoomWindowHandover::openRoomWindow(const JoinResponse& session,
                                                                       int avatarIndex) {
    const WindowAddress address{WindowKind::Room, session.roomId};
    const QString label = labelFor(address);
    // The entry is stored before the open call, so a room window that reports ready right after
    // opening finds its session; opening the same room again overwrites the entry under the same
    // label.
    m_pending.insert(label, Pending{session, avatarIndex});
    auto opened = m_windows.openOrFocus(label, WindowOptions::forWindow(address, session.roomTitle));
    // A failed open removes the entry again, so hasPending turns false and no session waits for a
    // window that never came.
    if (!opened) {
        m_pending.remove(label);
        m_toasts.error(ToastQueue::defaultErrorTitle(), opened.error());
    }
    return opened;
}

void RoomWindowHandover::answerReady(const QJsonObject& ready) {
    const QString label = ready.value(u"label").toString();
    // Labels without an entry are ignored, such as a room window that was already answered or
    // reloads later.
    const auto pending = m_pending.constFind(label);
    if (pending == m_pending.constEnd())
        return;
    const QJsonObject reply{
        {QStringLiteral("session"), pending->session.toJson()},
        {QStringLiteral("avatarIndex"), pending->avatarIndex},
    };
    // The reply is built before the erase because the iterator is invalid afterwards; erasing
    // before sending makes each session go out once.
    m_pending.erase(pending);
    m_windows.emitTo(label, eventName(WindowKind::Room, u"session"), reply);
}

void RoomWindowHandover::takeJoined(const QJsonObject& joined) {
    // The message table already checked the answer; decoding cannot fail here.
    if (const auto session = JoinResponse::decode(joined.value(u"session").toObject()))
        openRoomWindow(*session, joined.value(u"avatarIndex").toInt());
}

} // namespace tarnwick
