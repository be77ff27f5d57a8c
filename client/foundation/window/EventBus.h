// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/window/Subscription.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace tarnwick {

using MessageHandler = std::function<void(const QJsonObject& payload)>;

/// The process's channel of labelled events between windows. Delivery is always later, from the
/// event loop, so a sender never runs a receiver's code inside its own; a message whose label has
/// no listener by then is lost.
class EventBus : public QObject {
    Q_OBJECT

public:
    explicit EventBus(QObject* parent = nullptr);

    void send(const QString& label, const QString& event, const QJsonObject& payload);
    Subscription listen(const QString& label, const QString& event, MessageHandler handler);

private:
    struct Listener {
        QString label;
        QString event;
        MessageHandler handler;
    };

    void deliver(const QString& label, const QString& event, const QJsonObject& payload);

    quint64 m_next = 0;
    std::map<quint64, Listener> m_listeners;
};

} // namespace tarnwick
