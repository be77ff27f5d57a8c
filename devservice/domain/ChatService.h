// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"

#include <QHash>
#include <deque>

namespace tarnwick::devservice {

/// How a line looks: weight, colour (empty for the default) and size in pixels.
struct TextStyle {
    bool bold = false;
    QString color;
    int size = 14;

    static Result<TextStyle> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

/// Public and private lines, typing marks and camera signals, and the deletion and clearing of
/// the public chat.
class ChatService {
public:
    static constexpr qsizetype kMaxText = 500;
    /// Lines one participant may send within the window before being refused.
    static constexpr int kBurst = 10;
    static constexpr std::chrono::seconds kBurstWindow{10};
    static constexpr std::size_t kKeptLines = 1000;
    static constexpr std::size_t kKeptPictures = 100;

    explicit ChatService(ServiceCore& core)
        : m_core(core) {}

    /// Sends a public line; the answer is the ChatMessage every member receives.
    Result<QJsonObject> send(Room& room, Participant& sender, const QString& text, const TextStyle& style,
                             std::optional<QUuid> imageId = std::nullopt);
    /// Sends a private line; the answer is the PrivateMessage the recipient receives.
    Result<QJsonObject> sendPrivate(Room& room, Participant& sender, const QUuid& toId, const QString& text,
                                    const TextStyle& style);
    void setTyping(Room& room, const Participant& participant, bool typing);
    Result<void> cameraSignal(Room& room, const Participant& sender, const QUuid& toId,
                              const QString& action);

    Result<void> deleteLine(const Caller& caller, const QUuid& messageId);
    Result<void> clear(const Caller& caller);

    /// Keeps a picture for the room's chat and answers its id; the oldest go when too many are kept.
    QUuid storePicture(Room& room, QByteArray png);
    /// A picture of the room's chat, or none.
    std::optional<QByteArray> picture(const Room& room, const QUuid& imageId) const;

    /// Forgets the sending history of someone who left.
    void forget(const QUuid& participantId) { m_recent.remove(participantId); }

private:
    ServiceCore& m_core;
    QHash<QUuid, std::deque<QDateTime>> m_recent;
    struct Picture {
        QUuid roomId;
        QUuid id;
        QByteArray png;
    };
    std::deque<Picture> m_pictures;

    Result<void> mayTalk(const Room& room, const Participant& sender, const QString& text);
    QJsonObject message(const Room& room, const Participant& sender, const QString& text,
                        const TextStyle& style, std::optional<QUuid> imageId);
};

} // namespace tarnwick::devservice
