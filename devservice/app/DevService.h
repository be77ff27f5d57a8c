// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/api/RestApi.h"
#include "devservice/app/LiveChannel.h"
#include "devservice/app/MediaRooms.h"
#include "devservice/app/UpdateFeed.h"
#include "devservice/domain/AccountService.h"
#include "devservice/domain/ChatService.h"
#include "devservice/domain/GateService.h"
#include "devservice/domain/ManagementService.h"
#include "devservice/domain/Membership.h"
#include "devservice/domain/ModerationService.h"
#include "devservice/domain/RoomConfigService.h"
#include "devservice/domain/SelfService.h"
#include "devservice/domain/VoiceService.h"
#include "devservice/domain/VoteService.h"
#include "devservice/http/HttpServer.h"
#include "devservice/hub/HubServer.h"
#include "devservice/hub/RoomHubMethods.h"

#include <QObject>
#include <memory>

namespace tarnwick::devservice {

namespace demo {
class ScriptedMembers;
class LoadGenerator;
} // namespace demo

/// A benchmark load: members in one room sending lines at a total rate.
struct LoadOptions {
    int members = 0;
    double linesPerSecond = 1;
    QUuid roomId;
};

/// Settings of one run of the service.
struct DevServiceOptions {
    /// Whether the demo's members chat, come and go (off for tests).
    bool scripted = false;
    std::optional<LoadOptions> load;
    quint16 port = 5080;
    ServiceOptions service;
    std::optional<quint64> seed;
    api::EnvelopeMode envelope = api::EnvelopeMode::Mixed;
    http::Limits limits;
    UpdateFeedOptions updates;
};

/// The whole service: room logic, REST API, room hub and demo data behind one HTTP listener
/// on 127.0.0.1.
class DevService final : public QObject {
    Q_OBJECT

public:
    DevService(Clock& clock, DevServiceOptions options, QObject* parent = nullptr);
    ~DevService() override;

    /// Listens and seeds the demo data; false with errorString() when the port is taken.
    bool start();
    QString errorString() const { return m_http.errorString(); }
    quint16 port() const { return m_http.port(); }
    /// Scheme, host and port of the service, for links it hands out.
    QString origin() const;

    ServiceCore& core() { return m_core; }
    Membership& membership() { return m_membership; }
    ChatService& chat() { return m_chat; }
    VoiceService& voice() { return m_voice; }
    VoteService& votes() { return m_votes; }
    UserService& users() { return m_users; }
    /// Lines the benchmark load has sent so far.
    quint64 loadLinesSent() const;
    hub::HubServer& hub() { return m_hub; }
    /// The media server's permission updates; none without a media server.
    MediaRooms* mediaRooms() { return m_mediaRooms.get(); }
    Random& demoRandom() { return m_demoRandom; }
    /// Open HTTP connections (upgraded ones not counted).
    int httpConnections() const { return m_http.connectionCount(); }

private:
    DevServiceOptions m_options;
    Random m_random;
    Random m_demoRandom;
    ServiceCore m_core;
    Membership m_membership;
    SelfService m_self;
    ChatService m_chat;
    BanService m_bans;
    VoiceService m_voice;
    VoteService m_votes;
    ModerationService m_moderation;
    RoomConfigService m_config;
    GateService m_gate;
    AccountService m_accounts;
    ManagementService m_management;
    UserService m_users;
    LiveChannel m_live;
    hub::RoomHubMethods m_methods;
    hub::HubServer m_hub;
    api::RestApi m_api;
    UpdateFeed m_updates;
    http::HttpServer m_http;
    std::unique_ptr<demo::ScriptedMembers> m_scripted;
    std::unique_ptr<demo::LoadGenerator> m_load;
    std::unique_ptr<MediaRooms> m_mediaRooms;

    void route(const http::HttpRequest& request, const http::Responder& responder);
    void serveMedia(const http::HttpRequest& request, const http::Responder& responder);
    void serveControl(const http::HttpRequest& request, const http::Responder& responder);
};

} // namespace tarnwick::devservice
