// SPDX-License-Identifier: MIT
#include "foundation/signalr/HubRecords.h"

#include <QJsonDocument>

namespace tarnwick::signalr {

QByteArray encodeRecord(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + kRecordSeparator;
}

void RecordReader::append(QByteArrayView data) {
    m_pending.append(data);
}

std::optional<QByteArray> RecordReader::next() {
    const qsizetype end = m_pending.indexOf(kRecordSeparator, m_read);
    if (end < 0) {
        m_pending.remove(0, m_read);
        m_read = 0;
        return std::nullopt;
    }
    QByteArray record = m_pending.sliced(m_read, end - m_read);
    m_read = end + 1;
    return record;
}

void RecordReader::clear() {
    m_pending.clear();
    m_read = 0;
}

} // namespace tarnwick::signalr
