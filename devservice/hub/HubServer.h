// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Membership.h"
#include "devservice/http/HttpServer.h"
#include "devservice/hub/HubConnection.h"

#include <QMultiHash>
#include <QObject>
#include <QTimer>
#include <map>

namespace tarnwick::devservice::hub {

class LongPollingTransport;

/// The room hub at `/hub/rooms`: negotiate, WebSocket and long-polling transports, and the
/// delivery of room events to the connections of their recipients.
class HubServer final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kPath = "/hub/rooms";

    HubServer(ServiceCore& core, Membership& membership, MethodHandler& methods, QObject* parent = nullptr);
    ~HubServer() override;

    static bool owns(const QString& path);
    /// Answers negotiate and the long-polling requests.
    void handle(const http::HttpRequest& request, const http::Responder& responder);
    /// Checks a WebSocket upgrade before it happens; an answer refuses it.
    std::optional<http::HttpResponse> vetUpgrade(const http::HttpRequest& request);
    /// Takes a WebSocket whose upgrade was let through.
    void acceptWebSocket(http::WebSocketPtr socket);

    /// Drops every connection of a participant without a close message, as a network failure would.
    int drop(const QUuid& participantId);
    /// Open connections (handshake done).
    int openConnections() const;

private:
    struct Entry {
        std::unique_ptr<HubConnection> connection;
        LongPollingTransport* polling = nullptr;
        bool counted = false;
        Timer expiry;
    };

    ServiceCore& m_core;
    Membership& m_membership;
    MethodHandler& m_methods;
    std::map<QString, Entry> m_entries;
    QMultiHash<QUuid, QString> m_byParticipant;
    // Connections leave here when they close; they are deleted from the event loop, never
    // inside their own signals, and always before the server (and the clock) go away.
    std::vector<std::unique_ptr<HubConnection>> m_graveyard;
    QTimer m_reaper;

    void negotiate(const http::HttpRequest& request, const http::Responder& responder);
    /// The connection a transport request names, checked against the request's token.
    std::expected<Entry*, http::HttpResponse> entryFor(const http::HttpRequest& request, bool allowClosed);
    void poll(Entry& entry, const http::Responder& responder);
    void connectionClosed(const QString& token);
    void bury(std::map<QString, Entry>::iterator entry);
    void deliver(const QList<QUuid>& recipients, const QString& event, const QJsonObject& payload);
    void endSessions(const QUuid& participantId, const QString& code);
    QString newId() const;
};

/// The bearer token of a hub request: the `access_token` query value or the Authorization header.
QString hubToken(const http::HttpRequest& request);

} // namespace tarnwick::devservice::hub
