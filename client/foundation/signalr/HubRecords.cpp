// SPDX-License-Identifier: MIT
#include "foundation/signalr/HubRecords.h"

#include <QJsonDocument>

namespace tarnwick::signalr {

QByteArray encodeRecord(const QJsonObject& object) {
    // JSON escapes control characters inside strings, so the separator byte never occurs within a
    // compact record and can only mark its end.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + kRecordSeparator;
}

void RecordReader::append(QByteArrayView data) {
    m_pending.append(data);
}

std::optional<QByteArray> RecordReader::next() {
    const std::optional<QByteArrayView> record = nextView();
    // The view is copied because it stays valid only until the reader is used again.
    return record ? std::optional(record->toByteArray()) : std::nullopt;
}

std::optional<QByteArrayView> RecordReader::nextView() {
    // The search starts at m_read, so records already handed out are not scanned again.
    const qsizetype end = m_pending.indexOf(kRecordSeparator, m_read);
    if (end < 0) {
        // With nothing left unread, the buffer is simply emptied. Otherwise the unfinished tail
        // moves to the front: for example, pending "a\x1ebc" with m_read 2 becomes "bc".
        if (m_read == m_pending.size())
            m_pending.resize(0); // keeps the buffer for the next frame
        else
            m_pending.remove(0, m_read);
        m_read = 0;
        return std::nullopt;
    }
    const QByteArrayView record = QByteArrayView(m_pending).sliced(m_read, end - m_read);
    // The read position moves past the separator. Two separators in a row yield an empty record,
    // not nothing.
    m_read = end + 1;
    return record;
}

void RecordReader::clear() {
    m_pending.clear();
    m_read = 0;
}

} // namespace tarnwick::signalr
