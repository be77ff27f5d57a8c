// SPDX-License-Identifier: MIT
#pragma once

#include "room/hub/RoomHubEvents.h"
#include "room/timeline/Timeline.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace tarnwick {

class Clock;

/// One conversation with one person, held as a tab beside Everyone.
struct PrivateChat {
    QString peerId;
    QString peerName; ///< the name when the chat was made
    QList<TimelineEntry> messages;
    int unread = 0;
};

/// The private chats of a room window, in the order they were made, and which one is selected
/// (none: the Everyone tab).
class PrivateChats final : public QObject {
    Q_OBJECT

public:
    /// What a received line must pass, and who is asking.
    struct Gate {
        QString meId;
        QSet<QString> ignored;
        bool rejectPrivateMessages = false;
    };
    enum class Received { Added, Duplicate, Dropped };

    explicit PrivateChats(const Clock& clock, QObject* parent = nullptr);

    const QList<PrivateChat>& chats() const { return m_chats; }
    const PrivateChat* chat(const QString& peerId) const;
    std::optional<QString> selected() const { return m_selected; }

    /// Makes the chat when there is none, then selects it.
    void open(const QString& peerId, const QString& peerName);
    /// That chat, or Everyone for none; its unread count goes to 0.
    void select(const std::optional<QString>& peerId);
    /// The chat and its lines go; Everyone is selected if it was.
    void close(const QString& peerId);
    /// A PrivateMessage event, or the reply to one's own line. A line from someone ignored, or any
    /// received line while private messages are rejected, is dropped; the same id twice is shown once.
    Received receive(const PrivateMessage& message, const Gate& gate);

signals:
    void changed();

private:
    PrivateChat& chatFor(const QString& peerId, const QString& name);

    const Clock& m_clock;
    QList<PrivateChat> m_chats;
    std::optional<QString> m_selected;
};

} // namespace tarnwick
