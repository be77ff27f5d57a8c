// SPDX-License-Identifier: MIT
#include "room/members/PrivateChats.h"

#include "foundation/timing/Clock.h"

namespace tarnwick {

PrivateChats::PrivateChats(const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
}

// The pointer points into the list and is invalidated once a chat is added or closed.
const PrivateChat* PrivateChats::chat(const QString& peerId) const {
    for (const PrivateChat& chat : m_chats) {
        if (chat.peerId == peerId)
            return &chat;
    }
    return nullptr;
}

// An existing chat keeps the name it was made with. A later call's name is ignored.
PrivateChat& PrivateChats::chatFor(const QString& peerId, const QString& name) {
    for (PrivateChat& chat : m_chats) {
        if (chat.peerId == peerId)
            return chat;
    }
    m_chats.append(PrivateChat{.peerId = peerId, .peerName = name, .messages = {}, .unread = 0});
    return m_chats.last();
}

void PrivateChats::open(const QString& peerId, const QString& peerName) {
    chatFor(peerId, peerName);
    select(peerId);
}

// The id is stored even when no chat exists for it. changed is emitted even when the selection is
// the same.
void PrivateChats::select(const std::optional<QString>& peerId) {
    m_selected = peerId;
    if (peerId) {
        for (PrivateChat& chat : m_chats) {
            if (chat.peerId == *peerId)
                chat.unread = 0;
        }
    }
    emit changed();
}

void PrivateChats::close(const QString& peerId) {
    // Every chat with that peer id is removed.
    m_chats.removeIf([&peerId](const PrivateChat& chat) { return chat.peerId == peerId; });
    if (m_selected == peerId)
        m_selected.reset();
    emit changed();
}

PrivateChats::Received PrivateChats::receive(const PrivateMessage& message, const Gate& gate) {
    const ChatMessage& line = message.message;
    // One's own lines skip the gate, because only others can be ignored or rejected.
    const bool mine = line.sender.id == gate.meId;
    if (!mine && (gate.rejectPrivateMessages || gate.ignored.contains(line.sender.id)))
        return Received::Dropped;
    // For one's own line the peer is the recipient. A chat first made by one's own line takes the
    // recipient's id as its name.
    const QString peerId = mine ? message.toId : line.sender.id;
    PrivateChat& chat = chatFor(peerId, mine ? message.toId : line.sender.name);
    // Duplicates are checked only within this chat, by line id.
    if (std::ranges::any_of(chat.messages, [&line](const TimelineEntry& e) { return e.id == line.id; }))
        return Received::Duplicate;
    // The entry is stamped with the local clock at arrival.
    chat.messages.append(textEntry(line, m_clock.now().count()));
    // Only others' lines in a chat not on screen count as unread.
    if (!mine && m_selected != peerId)
        ++chat.unread;
    emit changed();
    return Received::Added;
}

} // namespace tarnwick
