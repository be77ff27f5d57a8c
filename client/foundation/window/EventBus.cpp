// SPDX-License-Identifier: MIT
#include "foundation/window/EventBus.h"

#include <QPointer>
#include <vector>

namespace tarnwick {

EventBus::EventBus(QObject* parent)
    : QObject(parent) {
}

void EventBus::send(const QString& label, const QString& event, const QJsonObject& payload) {
    // The message is copied into the lambda and runs later from this object's event loop; if the
    // bus is destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(
        this, [this, label, event, payload] { deliver(label, event, payload); }, Qt::QueuedConnection);
}

Subscription EventBus::listen(const QString& label, const QString& event, MessageHandler handler) {
    const quint64 id = ++m_next;
    m_listeners.emplace(id, Listener{label, event, std::move(handler)});
    // The QPointer lets the subscription outlive the bus: stopping then does nothing instead of
    // touching a destroyed map.
    return Subscription([bus = QPointer<EventBus>(this), id] {
        if (bus)
            bus->m_listeners.erase(id);
    });
}

void EventBus::deliver(const QString& label, const QString& event, const QJsonObject& payload) {
    // A handler may stop listening, or start, while the message is handed round.
    std::vector<quint64> receivers;
    // The ids are taken before any handler runs, so a listener added during delivery misses this
    // message; std::map order means older listeners hear it first.
    for (const auto& [id, listener] : m_listeners) {
        if (listener.label == label && listener.event == event)
            receivers.push_back(id);
    }
    for (const quint64 id : receivers) {
        const auto found = m_listeners.find(id);
        // A listener removed by an earlier handler in this round is skipped.
        if (found == m_listeners.end())
            continue;
        // The handler is copied so it stays alive even if it erases its own entry while running.
        const MessageHandler handler = found->second.handler;
        handler(payload);
    }
}

} // namespace tarnwick
