// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/handover/SessionRequest.h"
#include "foundation/room/RoomRecords.h"
#include "foundation/timing/Clock.h"
#include "foundation/timing/Timer.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class WindowService;

/// The page of a window of the window table: it asks its owner for the session and shows
/// waiting, then the content (in) or the missing-session state. A window that adopted a session
/// hand-over closes itself when that session expires. The main window's page stays idle.
class WindowPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString route READ route CONSTANT)
    Q_PROPERTY(QString routeKey READ routeKey CONSTANT)
    Q_PROPERTY(QString roomId READ roomId CONSTANT)
    Q_PROPERTY(QString roomName READ roomName NOTIFY stateChanged)
    /// What the window's page area shows: its kind's page from the window table.
    Q_PROPERTY(QUrl source READ source CONSTANT)
    /// The emoji the title bar shows before the title (the room window's speech bubble); empty for none.
    Q_PROPERTY(QString titleMark READ titleMark CONSTANT)

public:
    enum class State { Waiting, In, Missing };
    Q_ENUM(State)

    /// The longest delay a timer takes; later expiries are cut to it.
    static constexpr qint64 kLongestDelayMs = 2147483647;

    WindowPage(WindowService& windows, Scheduler& scheduler, const Clock& clock, QString route,
               QObject* parent = nullptr);
    ~WindowPage() override;
    static WindowPage* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// Starts asking for the session; once per page.
    void start();

    State state() const { return m_state; }
    const QString& route() const { return m_route; }
    /// The window's kind: the main window for every route of its shell.
    WindowKind kind() const { return m_address ? m_address->kind : WindowKind::Main; }
    QUrl source() const;
    QString titleMark() const;
    QString routeKey() const;
    QString roomId() const;
    QString roomName() const;

    /// The adopted hand-over, for the windows that borrow one.
    const std::optional<SessionHandoff>& handoff() const { return m_handoff; }
    /// The join answer the room window entered with.
    const std::optional<JoinResponse>& joinResponse() const { return m_joinResponse; }
    /// The whole accepted reply, with its kind's extension (section, account, values, …).
    const QJsonObject& reply() const { return m_reply; }

    Q_INVOKABLE void close();

signals:
    void stateChanged();

private:
    void settle(std::optional<QJsonObject> reply);
    bool adopt(const QJsonObject& reply);
    void watchExpiry(qint64 expiresAt);

    WindowService& m_windows;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    QString m_route;
    std::optional<WindowAddress> m_address;
    std::unique_ptr<SessionRequest> m_request;
    State m_state = State::Waiting;
    QJsonObject m_reply;
    std::optional<SessionHandoff> m_handoff;
    std::optional<JoinResponse> m_joinResponse;
    Timer m_expiry;
};

} // namespace tarnwick
