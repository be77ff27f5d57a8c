// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarnwick::bench {

/// Someone in the room who sends lines.
struct RoomPerson {
    QString id;
    QString name;
    QString mode; ///< GUEST or MEMBER
    QString rank; ///< empty for a guest
};

/// What a line of the mixed stream is.
enum class LineKind { Arabic, English, Mixed, Smileys, Picture };

/// A busy room's people and what they say, the same for the same seed. Every record is made from
/// its number alone, so the client's process and the page's host make the same records without
/// keeping any: the mixed lines (Arabic, English, both, smiley-heavy, a few pictures) and a
/// separate sequence of smiley-heavy lines. Records are hub records as the service sends them:
/// JSON followed by the record separator.
class RoomLines {
public:
    /// `pictureIds`: pictures stored in the room that lines may show (none: no picture lines).
    RoomLines(quint32 seed, QString roomId, QStringList pictureIds, int people);

    const QString& roomId() const { return m_roomId; }
    const QList<RoomPerson>& people() const { return m_people; }

    /// Person `i` as the service's people switch takes them: id, name, mode and rank.
    QJsonObject personJson(int i) const;
    /// Line `i` of the mixed stream.
    QByteArray mixedRecord(int i) const;
    /// Line `i` of the smiley-heavy stream.
    QByteArray smileyRecord(int i) const;
    /// The chat cleared by `by`.
    QByteArray clearRecord(const QString& by) const;

    /// The payloads of the above.
    QJsonObject mixedLine(int i) const;
    QJsonObject smileyLine(int i) const;
    LineKind mixedKind(int i) const;

    /// When line `k` of a stream at `rate` lines a second arrives, in milliseconds from the first:
    /// k / rate plus an offset of 0 to 1/60 s drawn from the seed, so that lines arriving at a
    /// rate that divides 60 do not all meet a 60 Hz frame clock at the same phase.
    double arrivalMs(int k, double rate) const;

    /// The name a few lines mention, as people mention the reader.
    static QString mentionedName() { return QStringLiteral("Noor"); }

private:
    QJsonObject line(quint32 stream, int i, LineKind kind) const;

    quint32 m_seed;
    QString m_roomId;
    QStringList m_pictures;
    QList<RoomPerson> m_people;
};

} // namespace tarnwick::bench
