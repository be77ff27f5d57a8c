// SPDX-License-Identifier: MIT
#include "foundation/handover/WindowPage.h"

#include "foundation/context/WindowContext.h"
#include "foundation/window/WindowService.h"

#include <QQmlEngine>
#include <algorithm>

namespace tarnwick {

WindowPage::WindowPage(WindowService& windows, Scheduler& scheduler, const Clock& clock, QString route,
                       QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_route(std::move(route))
    , m_address(parseRoute(m_route)) {
}

WindowPage::~WindowPage() = default;

QUrl WindowPage::source() const {
    return QUrl(windowEntry(kind()).page.toString());
}

QString WindowPage::titleMark() const {
    return windowEntry(kind()).titleMark.toString();
}

WindowPage* WindowPage::create(QQmlEngine* engine, QJSEngine*) {
    return &WindowContext::of(engine).page();
}

void WindowPage::start() {
    // Main-window routes have no parsed address, which keeps that page idle; an existing request
    // makes later calls do nothing.
    if (!m_address || m_request)
        return;
    m_request = std::make_unique<SessionRequest>(m_windows, m_scheduler, *m_address);
    m_request->start([this](std::optional<QJsonObject> reply) { settle(std::move(reply)); });
}

QString WindowPage::routeKey() const {
    return m_address ? windowEntry(m_address->kind).routeKey.toString() : QString();
}

QString WindowPage::roomId() const {
    return m_address ? m_address->roomId : QString();
}

// The name comes from the adopted hand-over, then the room window's join answer, then the reply's
// "title" field, as in a join target.
QString WindowPage::roomName() const {
    if (m_handoff)
        return m_handoff->roomName;
    if (m_joinResponse)
        return m_joinResponse->roomTitle;
    return m_reply.value(u"title").toString();
}

void WindowPage::close() {
    m_windows.close();
}

void WindowPage::settle(std::optional<QJsonObject> reply) {
    // No reply, or one that cannot be adopted, gives Missing; stateChanged is emitted either way.
    m_state = reply && adopt(*reply) ? State::In : State::Missing;
    emit stateChanged();
}

bool WindowPage::adopt(const QJsonObject& reply) {
    // The reply is kept even when adoption fails below.
    m_reply = reply;
    switch (m_address->kind) {
    // The join window accepts any reply; a room window needs a decodable join answer; every other
    // kind needs a decodable session hand-over.
    case WindowKind::Join:
        return true;
    case WindowKind::Room: {
        auto session = JoinResponse::decode(reply.value(u"session").toObject());
        m_joinResponse = session ? std::optional(*std::move(session)) : std::nullopt;
        return m_joinResponse.has_value();
    }
    default: {
        auto handoff = SessionHandoff::decode(reply);
        if (!handoff)
            return false;
        m_handoff = *std::move(handoff);
        if (m_handoff->expiresAt)
            watchExpiry(*m_handoff->expiresAt);
        return true;
    }
    }
}

void WindowPage::watchExpiry(qint64 expiresAt) {
    // The delay is the expiry minus the clock's current count, used as milliseconds. For example,
    // 5000 ahead waits 5000 ms, an expiry already past gives 0 and closes at once, and anything
    // above kLongestDelayMs is cut to it.
    const qint64 delay = std::clamp<qint64>(expiresAt - m_clock.now().count(), 0, kLongestDelayMs);
    m_expiry.start(m_scheduler, std::chrono::milliseconds(delay), [this] { m_windows.close(); });
}

} // namespace tarnwick
