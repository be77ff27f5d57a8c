// SPDX-License-Identifier: MIT
#include "foundation/handover/SessionRequest.h"

#include "foundation/window/WindowService.h"

namespace tarnwick {
namespace {

QJsonObject readyPayload(const WindowAddress& address) {
    // The join window is the only one of its kind, so its ready message names nobody.
    if (address.kind == WindowKind::Join)
        return {};
    // Every other kind names its own label, so the owner can tell which window is ready; for
    // example, a room window's label is matched against the pending table.
    return QJsonObject{{QStringLiteral("label"), labelFor(address)}};
}

// The join window is answered on its "target" event and every other kind on "session", the events
// the owners send.
QString replyVerb(WindowKind kind) {
    return kind == WindowKind::Join ? QStringLiteral("target") : QStringLiteral("session");
}

} // namespace

// Room replies carry the id at session.room.id and the other kinds at room.id. A reply without an
// id gives an empty string, which matches only an empty route room id.
std::optional<QString> replyRoomId(WindowKind kind, const QJsonObject& reply) {
    switch (kind) {
    case WindowKind::Join:
        return std::nullopt;
    case WindowKind::Room:
        return reply.value(u"session").toObject().value(u"room").toObject().value(u"id").toString();
    default:
        return reply.value(u"room").toObject().value(u"id").toString();
    }
}

bool replyComplete(WindowKind kind, const QJsonObject& reply) {
    // Only the vote window needs more, a "vote" object. An incomplete reply is ignored rather than
    // failed, so the request keeps waiting until the time-out.
    return kind != WindowKind::Vote || reply.value(u"vote").isObject();
}

SessionRequest::SessionRequest(WindowService& windows, Scheduler& scheduler, WindowAddress address)
    : m_windows(windows)
    , m_scheduler(scheduler)
    , m_address(std::move(address)) {
}

SessionRequest::~SessionRequest() = default;

void SessionRequest::start(Done done) {
    if (m_started)
        return;
    m_started = true;
    m_done = std::move(done);
    // Listen before sending, so a prompt reply is not lost.
    m_listening = m_windows.listen(
        eventName(m_address.kind, replyVerb(m_address.kind)), [this](const QJsonObject& reply) {
            if (!replyComplete(m_address.kind, reply))
                return;
            const auto roomId = replyRoomId(m_address.kind, reply);
            // A complete reply for another room ends the request with none rather than waiting for
            // a better one.
            finish(!roomId || *roomId == m_address.roomId ? std::optional(reply) : std::nullopt);
        });
    m_timeout.start(m_scheduler, kTimeout, [this] { finish(std::nullopt); });
    m_windows.emitTo(sessionSourceLabelFor(m_address), eventName(m_address.kind, u"ready"),
                     readyPayload(m_address));
}

// The listener and timer are dropped first, so neither a late reply nor the time-out reaches
// finish again. std::exchange empties m_done, so done runs at most once.
void SessionRequest::finish(std::optional<QJsonObject> reply) {
    m_listening.reset();
    m_timeout.reset();
    if (auto done = std::exchange(m_done, {}))
        done(std::move(reply));
}

} // namespace tarnwick
