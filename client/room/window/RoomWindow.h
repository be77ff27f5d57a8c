// SPDX-License-Identifier: MIT
#pragma once

#include "room/hub/RoomHub.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/screen/RoomScreen.h"
#include "room/session/ExpiryWatch.h"
#include "room/session/RoomApi.h"
#include "room/session/RoomSessionStore.h"
#include "room/voice/VoiceApi.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class WindowContext;

/// A room window's life once it holds its session: in the room until the session expires, the
/// service ends it or the connection is lost, then ended with the reason. Closing the window
/// leaves the room and takes the room's management window along. QML reads it as the singleton
/// `RoomWindow`.
class RoomWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RoomWindow)
    QML_SINGLETON
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString endedMessage READ endedMessage NOTIFY stateChanged)
    Q_PROPERTY(tarnwick::RoomSessionStore* session READ session CONSTANT)
    Q_PROPERTY(tarnwick::RoomHub* hub READ hub CONSTANT)
    Q_PROPERTY(tarnwick::RoomScreen* screen READ screen CONSTANT)

public:
    enum class State { In, Ended };
    Q_ENUM(State)

    /// Enters the room with the session the page adopted and connects to its hub.
    explicit RoomWindow(WindowContext& context, QObject* parent = nullptr);
    ~RoomWindow() override;
    static RoomWindow* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    State state() const { return m_state; }
    const QString& endedMessage() const { return m_endedMessage; }
    RoomSessionStore* session() { return &m_store; }
    RoomHub* hub() { return m_hub.get(); }
    RoomScreen* screen() { return m_screen.get(); }
    const QString& roomId() const { return m_roomId; }

    /// Ends the session with a service code (or TOKEN_EXPIRED, CONNECTION_LOST); only the first
    /// call counts. The room is left without waiting.
    void end(const QString& code);
    Q_INVOKABLE void close();

signals:
    void stateChanged();

private:
    WindowContext& m_context;
    QString m_roomId;
    RoomSessionStore m_store;
    RoomApi m_api;
    VoiceApi m_voiceApi;
    ExpiryWatch m_expiry;
    std::unique_ptr<RoomHub> m_hub;
    PersonalSettingsStore m_personal;
    std::unique_ptr<RoomScreen> m_screen;
    State m_state = State::In;
    QString m_endedMessage;
};

} // namespace tarnwick
