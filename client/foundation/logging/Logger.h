// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

namespace tarnwick {

enum class LogLevel { Debug = 10, Info = 20, Warn = 30, Error = 40 };

/// One line handed to the sink: the scope, the message and the optional context value.
struct LogRecord {
    LogLevel level;
    QString scope;
    QString message;
    std::optional<QJsonValue> context;
};

/// Where log lines go. The default writes to the console through Qt's message handler.
using LogSink = std::function<void(const LogRecord&)>;

/// A scoped logger: a cheap value, usually kept as a function-local static of its unit.
class Logger {
public:
    explicit Logger(QString scope)
        : m_scope(std::move(scope)) {}

    static Logger app() { return Logger(QStringLiteral("app")); }
    static Logger roomHub() { return Logger(QStringLiteral("room-hub")); }
    static Logger updater() { return Logger(QStringLiteral("updater")); }

    /// A logger whose scope is this one's, a colon and `name`.
    Logger child(QStringView name) const { return Logger(m_scope + u':' + name.toString()); }
    const QString& scope() const { return m_scope; }

    void debug(const QString& message, std::optional<QJsonValue> context = {}) const;
    void info(const QString& message, std::optional<QJsonValue> context = {}) const;
    void warn(const QString& message, std::optional<QJsonValue> context = {}) const;
    void error(const QString& message, std::optional<QJsonValue> context = {}) const;
    void write(LogLevel level, const QString& message, std::optional<QJsonValue> context = {}) const;

private:
    QString m_scope;
};

namespace logging {

/// Lines below the threshold are dropped. Set once at start from the settings.
void setThreshold(LogLevel level);
LogLevel threshold();

/// Replaces the sink (tests capture lines this way); an empty function restores the console.
void setSink(LogSink sink);

/// The console form of a line: the scope in brackets, the message and the context if any.
QString consoleLine(const LogRecord& record);

} // namespace logging
} // namespace tarnwick
