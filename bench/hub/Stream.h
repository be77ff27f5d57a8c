// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

namespace tarnwick::bench {

/// A recorded room hub stream: the room, whose window it is, the list the window loads before the
/// first event, and the WebSocket frames as they arrive (each one or more terminated records).
struct HubStream {
    QString roomId;
    QString meId;
    QJsonArray participants;
    QList<QByteArray> frames;
    int records = 0;

    /// One line of JSON with the room, the window's participant id and the list, then one frame
    /// per line: compact JSON never holds a raw line break.
    QByteArray toFile() const;
    static std::optional<HubStream> fromFile(const QByteArray& file);
};

/// A busy evening in one room, the same for the same seed: chat lines in Arabic and English with
/// emoji and styles, typing marks, joins and leaves, speaker changes, presence changes, hands
/// raised and lowered, with several records per frame now and then.
HubStream generateStream(quint32 seed, int records);

} // namespace tarnwick::bench
