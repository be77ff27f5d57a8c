// SPDX-License-Identifier: MIT
#include "foundation/logging/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QtGlobal>
#include <atomic>

namespace tarnwick {
namespace {

// Atomic, so write() can filter by level without taking the mutex.
std::atomic<LogLevel> g_threshold{LogLevel::Info};

// The sink is swapped only by tests and at start; the mutex keeps a line from racing a swap.
QMutex g_sinkMutex;
LogSink g_sink;

// Strings are written bare, without quotes. Objects and arrays become compact JSON. An undefined
// value is written as "undefined".
QString contextText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble());
    return value.isNull() ? QStringLiteral("null") : QStringLiteral("undefined");
}

void writeToConsole(const LogRecord& record) {
    const QString line = logging::consoleLine(record);
    // Maps each level onto a Qt message channel, so Qt's own handler decides where the line
    // appears.
    switch (record.level) {
    case LogLevel::Debug:
        // Debug lines go to the ordinary log channel, as the console's log() would.
        qInfo().noquote() << line;
        break;
    case LogLevel::Info:
        qInfo().noquote() << line;
        break;
    case LogLevel::Warn:
        qWarning().noquote() << line;
        break;
    case LogLevel::Error:
        qCritical().noquote() << line;
        break;
    }
}

} // namespace

void Logger::debug(const QString& message, std::optional<QJsonValue> context) const {
    write(LogLevel::Debug, message, std::move(context));
}
void Logger::info(const QString& message, std::optional<QJsonValue> context) const {
    write(LogLevel::Info, message, std::move(context));
}
void Logger::warn(const QString& message, std::optional<QJsonValue> context) const {
    write(LogLevel::Warn, message, std::move(context));
}
void Logger::error(const QString& message, std::optional<QJsonValue> context) const {
    write(LogLevel::Error, message, std::move(context));
}

void Logger::write(LogLevel level, const QString& message, std::optional<QJsonValue> context) const {
    // Levels below the threshold are dropped before any record is built or the lock is taken.
    if (static_cast<int>(level) < static_cast<int>(g_threshold.load()))
        return;
    const LogRecord record{level, m_scope, message, std::move(context)};
    // The lock is held through the sink call. A sink must not log through a Logger itself, since
    // QMutex is not recursive.
    const QMutexLocker lock(&g_sinkMutex);
    // An empty sink, the default, falls back to Qt's console channels.
    if (g_sink)
        g_sink(record);
    else
        writeToConsole(record);
}

namespace logging {

void setThreshold(LogLevel level) {
    g_threshold = level;
}
LogLevel threshold() {
    return g_threshold;
}

// Passing an empty sink brings back console output.
void setSink(LogSink sink) {
    const QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

QString consoleLine(const LogRecord& record) {
    // Scope "net", message "up" and context {"a":1} give "[net] up {"a":1}".
    QString line = u'[' + record.scope + QStringLiteral("] ") + record.message;
    if (record.context)
        line += u' ' + contextText(*record.context);
    return line;
}

} // namespace logging
} // namespace tarnwick
