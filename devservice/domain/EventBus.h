// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <vector>

namespace tarnwick::devservice {

struct Room;
struct Participant;

/// Where the room logic says what happened; the hub turns it into events on the wire, the demo
/// script and tests listen too.
class EventBus final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Sends `event` with `payload` to each listed participant.
    void send(const QList<QUuid>& recipients, const QString& event, const QJsonObject& payload) {
        if (!recipients.isEmpty())
            emit delivered(recipients, event, payload);
    }
    /// Tells a participant's connections that their session ended, with the code they show.
    void end(const QUuid& participantId, const QString& code) { emit sessionEnded(participantId, code); }

    /// Other parts of the room logic tidy up after someone leaves (mic places, votes, cameras).
    using DepartureHook = std::function<void(Room&, const Participant&)>;
    void onDeparture(DepartureHook hook) { m_departureHooks.push_back(std::move(hook)); }
    /// Called once the participant is out of the room's list.
    void departed(Room& room, const Participant& participant) {
        for (const DepartureHook& hook : m_departureHooks)
            hook(room, participant);
    }

signals:
    void delivered(const QList<QUuid>& recipients, const QString& event, const QJsonObject& payload);
    void sessionEnded(const QUuid& participantId, const QString& code);

private:
    std::vector<DepartureHook> m_departureHooks;
};

} // namespace tarnwick::devservice
