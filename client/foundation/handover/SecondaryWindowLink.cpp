// SPDX-License-Identifier: MIT
#include "foundation/handover/SecondaryWindowLink.h"

namespace tarnwick {

// Room management and account windows get all fields; the warning window gets only the "target"
// object and the vote window only the "vote" object. For example, Vote with {"vote": {...}} gives
// the "show" event with that inner object. Any other kind returns none and is never re-targeted.
std::optional<std::pair<QString, QJsonObject>> retargetMessage(WindowKind kind, const QJsonObject& fields) {
    switch (kind) {
    case WindowKind::RoomManagement:
        return std::pair(eventName(kind, u"section"), fields);
    case WindowKind::Account:
        return std::pair(eventName(kind, u"target"), fields);
    case WindowKind::Warning:
        return std::pair(eventName(kind, u"target"), fields.value(u"target").toObject());
    case WindowKind::Vote:
        return std::pair(eventName(kind, u"show"), fields.value(u"vote").toObject());
    default:
        return std::nullopt;
    }
}

SecondaryWindowLink::SecondaryWindowLink(WindowService& owner, WindowAddress window, HandoffSource source)
    : m_owner(owner)
    , m_window(std::move(window))
    , m_label(labelFor(m_window))
    , m_source(std::move(source)) {
    // Listening starts in the constructor, so a ready message that arrives while open is still
    // running is not missed.
    m_ready = m_owner.listen(eventName(m_window.kind, u"ready"),
                             [this](const QJsonObject& ready) { answer(ready); });
}

SecondaryWindowLink::~SecondaryWindowLink() {
    stop();
}

void SecondaryWindowLink::setExtension(std::optional<QJsonObject> fields) {
    m_extension = std::move(fields);
}

std::expected<OpenOutcome, QString> SecondaryWindowLink::open(std::optional<QJsonObject> fields,
                                                              const QString& title,
                                                              std::optional<QPoint> position) {
    setExtension(std::move(fields));
    auto opened = m_owner.openOrFocus(m_label, WindowOptions::forWindow(m_window, title, position));
    // Only a window that was already open and now just focused gets the retarget message; a newly
    // opened window receives its value through its ready message instead. Nothing is sent when no
    // value is set.
    if (opened && *opened == OpenOutcome::Focused && m_extension) {
        if (const auto message = retargetMessage(m_window.kind, *m_extension))
            m_owner.emitTo(m_label, message->first, message->second);
    }
    return opened;
}

void SecondaryWindowLink::stop() {
    // Returns early when no longer listening, so an explicit stop followed by the destructor's
    // stop does nothing the second time.
    if (!m_ready.active())
        return;
    m_ready.reset();
    // Only a window that received a reply is destroyed.
    if (m_answered)
        m_owner.destroy(m_label);
}

void SecondaryWindowLink::answer(const QJsonObject& ready) {
    // The vote request and vote windows share their ready event; each answers only its own label.
    if (ready.value(u"label").toString() != m_label || !m_extension)
        return;
    // The session is fetched at answer time rather than stored. No reply goes out when the owner
    // has none, or when its session is for another room than this window's.
    const auto handoff = m_source();
    if (!handoff || handoff->roomId != m_window.roomId)
        return;
    QJsonObject reply = handoff->toJson();
    // Extension fields are written over the hand-over's JSON, so a key present in both takes the
    // extension's value.
    for (auto field = m_extension->constBegin(); field != m_extension->constEnd(); ++field)
        reply.insert(field.key(), field.value());
    m_answered = true;
    m_owner.emitTo(m_label, eventName(m_window.kind, u"session"), reply);
}

} // namespace tarnwick
