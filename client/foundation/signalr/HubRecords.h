// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <optional>

namespace tarnwick::signalr {

/// Ends every record of the JSON hub protocol.
inline constexpr char kRecordSeparator = '\x1e';

/// One record: compact JSON followed by the separator.
QByteArray encodeRecord(const QJsonObject& object);

/// Collects incoming text and hands out whole records: one frame may hold several records and a
/// record may arrive in pieces, so an unfinished tail waits for the next frame.
class RecordReader {
public:
    explicit RecordReader(qsizetype maxPending = 1024 * 1024)
        : m_max(maxPending) {}

    void append(QByteArrayView data);
    /// The next whole record without its separator, or nothing until more arrives.
    std::optional<QByteArray> next();
    /// The same, in place: valid until the reader is next used.
    std::optional<QByteArrayView> nextView();
    /// True when an unfinished record has grown beyond the limit; the peer is then misbehaving.
    bool overflowed() const { return pendingSize() > m_max; }
    /// Bytes received but not handed out yet.
    qsizetype pendingSize() const { return m_pending.size() - m_read; }
    /// Forgets everything buffered, for a fresh connection.
    void clear();

private:
    QByteArray m_pending;
    // Records are handed out from here; the buffer is compacted once they are all taken, so a
    // frame of many records is not copied once per record.
    qsizetype m_read = 0;
    qsizetype m_max;
};

} // namespace tarnwick::signalr
