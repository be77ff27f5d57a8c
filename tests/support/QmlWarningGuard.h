// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace tarnwick::test {

/// Collects Qt warnings (QML load and binding problems among them) while it lives, so a test can
/// fail on any.
class QmlWarningGuard {
public:
    QmlWarningGuard() { s_previous = qInstallMessageHandler(&QmlWarningGuard::handle); }
    ~QmlWarningGuard() {
        qInstallMessageHandler(s_previous);
        s_warnings.clear();
    }
    QmlWarningGuard(const QmlWarningGuard&) = delete;
    QmlWarningGuard& operator=(const QmlWarningGuard&) = delete;

    const QStringList& warnings() const { return s_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            // The offscreen platform's own notices are not the program's.
            if (!message.contains(QStringLiteral("XDG_RUNTIME_DIR")) && !message.startsWith(u'[') &&
                !message.startsWith(QStringLiteral("This plugin does not support")))
                s_warnings << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_warnings;
};

} // namespace tarnwick::test
