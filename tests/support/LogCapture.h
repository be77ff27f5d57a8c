// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/logging/Logger.h"

#include <QStringList>
#include <vector>

namespace tarnwick::test {

/// Collects every log line while it lives, with the threshold opened to debug.
class LogCapture {
public:
    // The old threshold is saved before it is changed, so the destructor can restore it.
    LogCapture()
        : m_previous(logging::threshold()) {
        logging::setThreshold(LogLevel::Debug);
        // The sink holds `this`, which is why copying is deleted: a copy would keep a sink that
        // writes into the original.
        logging::setSink([this](const LogRecord& record) { m_records.push_back(record); });
    }
    ~LogCapture() {
        // The sink is cleared, not restored: any sink installed before this capture existed is not
        // put back.
        logging::setSink({});
        logging::setThreshold(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogRecord>& records() const { return m_records; }
    /// The lines as "[scope] message", for compact assertions.
    QStringList lines() const {
        QStringList out;
        for (const LogRecord& record : m_records)
            out << u'[' + record.scope + QStringLiteral("] ") + record.message;
        return out;
    }
    bool contains(LogLevel level, const QString& scope, const QString& message) const {
        for (const LogRecord& record : m_records) {
            // All three fields must match exactly; a message that only contains the text does not
            // count.
            if (record.level == level && record.scope == scope && record.message == message)
                return true;
        }
        return false;
    }
    void clear() { m_records.clear(); }

private:
    LogLevel m_previous;
    std::vector<LogRecord> m_records;
};

} // namespace tarnwick::test
