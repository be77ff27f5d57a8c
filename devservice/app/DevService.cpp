// SPDX-License-Identifier: MIT
#include "devservice/app/DevService.h"

#include "devservice/api/Endpoints.h"
#include "devservice/core/Time.h"
#include "devservice/demo/DemoData.h"
#include "devservice/demo/LoadGenerator.h"
#include "devservice/demo/Pictures.h"
#include "devservice/demo/ScriptedMembers.h"
#include "devservice/demo/Voices.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/Ranks.h"
#include "devservice/hub/EndingMessages.h"

#include <QJsonDocument>

namespace tarnwick::devservice {

namespace {

// The demo draws its own numbers so that clients cannot change what a seeded run looks like.
std::optional<quint64> demoSeed(std::optional<quint64> seed) {
    // The demo seed is derived from the run seed by a 64-bit multiply that wraps and then adding
    // one, giving the demo its own stream. For example, seed 0 gives demo seed 1. Without a run
    // seed the demo is unseeded too.
    return seed ? std::optional(*seed * 0x9E3779B97F4A7C15ULL + 1) : std::nullopt;
}

// The code for a request the HTTP layer could not read, by the status it answers with.
QString malformedCode(int status) {
    // Statuses not listed fall back by class: for example 400 gives BAD_REQUEST and 503 gives
    // INTERNAL_ERROR.
    switch (status) {
    case 413:
        return QStringLiteral("PAYLOAD_TOO_LARGE");
    case 414:
        return QStringLiteral("URI_TOO_LONG");
    case 431:
        return QStringLiteral("HEADERS_TOO_LARGE");
    case 501:
        return QStringLiteral("NOT_IMPLEMENTED");
    case 505:
        return QStringLiteral("HTTP_VERSION_NOT_SUPPORTED");
    default:
        return status >= 500 ? QStringLiteral("INTERNAL_ERROR") : QStringLiteral("BAD_REQUEST");
    }
}

// Each not-found answer gets a fresh request id. It is used for unrouted paths, missing pictures
// and unknown development switches.
http::HttpResponse notFound() {
    return api::RestApi::errorResponse(ServiceError::of(QStringLiteral("NOT_FOUND")),
                                       api::RestApi::newRequestId());
}

} // namespace

// Members initialise in their declaration order in DevService.h, which puts both random generators
// before m_core and m_core before every service that takes it. Reordering those declarations would
// hand services an unbuilt core.
DevService::DevService(Clock& clock, DevServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_random(m_options.seed)
    , m_demoRandom(demoSeed(m_options.seed))
    , m_core(clock, m_random, m_options.service)
    , m_membership(m_core)
    , m_self(m_core)
    , m_chat(m_core)
    , m_bans(m_core)
    , m_voice(m_core)
    , m_votes(m_core)
    , m_moderation(m_core, m_membership, m_bans, m_voice)
    , m_config(m_core)
    , m_gate(m_core, m_membership, m_bans)
    , m_accounts(m_core, m_membership)
    , m_management(m_core, m_config)
    , m_users(m_core)
    , m_live(m_users)
    , m_methods(m_core, m_chat)
    , m_hub(m_core, m_membership, m_methods)
    , m_api(m_options.envelope)
    , m_updates(m_options.updates)
    , m_http(clock, m_options.limits) {
    // Members are destroyed in reverse declaration order, so m_api and the handlers installed
    // here, which hold references to the services, go before those services.
    api::installDirectory(m_api, m_core);
    api::installJoining(m_api, m_membership);
    api::installParticipants(m_api, m_membership, m_self);
    api::installModeration(m_api, m_membership, m_moderation, m_chat);
    api::installConfig(m_api, m_membership, m_config);
    api::installGate(m_api, m_membership, m_gate);
    api::installBans(m_api, m_membership, m_bans);
    api::installVoice(m_api, m_membership, m_voice);
    api::installVotes(m_api, m_membership, m_votes);
    api::installAccounts(m_api, m_membership, m_accounts);
    api::installManagement(m_api, m_membership, m_management);
    api::installAuth(m_api, m_users);
    // On any participant's departure from any room, chat drops what it keeps under that
    // participant's id.
    m_core.events.onDeparture(
        [this](Room&, const Participant& participant) { m_chat.forget(participant.id); });
    // Media wiring exists only when the options name a media server; otherwise m_mediaRooms stays
    // null and mediaRooms() returns null.
    if (m_options.service.media) {
        m_mediaRooms = std::make_unique<MediaRooms>(*m_options.service.media, clock);
        // Voice permission changes are forwarded to the media server keyed by room name and
        // identity.
        m_voice.onPermissionChange(
            [this](const QString& roomName, const QString& identity, const MediaPermission& permission) {
                m_mediaRooms->updatePermission(roomName, identity, permission);
            });
        // This is a second departure handler next to the chat one. The text forms of the room and
        // participant ids serve as the media room name and identity.
        m_core.events.onDeparture([this](Room& room, const Participant& participant) {
            m_mediaRooms->removeParticipant(idText(room.id), idText(participant.id));
        });
    }

    // Every request that is not an upgrade goes through route().
    m_http.onRequest(
        [this](http::HttpRequest request, http::Responder responder) { route(request, responder); });
    // Upgrades are split by path: the LiveChannel path goes to the live channel and every other
    // upgrade to the hub. The vetting function returns a refusal response, or nullopt to let the
    // upgrade proceed. The accept handler repeats the same split on the socket's own request URL.
    m_http.onUpgrade(
        [this](const http::HttpRequest& request) {
            return LiveChannel::owns(request.path) ? m_live.vetUpgrade(request) : m_hub.vetUpgrade(request);
        },
        [this](http::WebSocketPtr socket) {
            if (LiveChannel::owns(socket->requestUrl().path()))
                m_live.accept(std::move(socket));
            else
                m_hub.acceptWebSocket(std::move(socket));
        });
    // Requests the HTTP layer cannot parse still get the API's error envelope. Its status comes
    // from the parser, and the parser's message is listed under the field name "_".
    m_http.onMalformed([](const http::ParseError& error) {
        return api::RestApi::errorResponse(
            ServiceError{malformedCode(error.status), error.status,
                         FieldErrors{{QStringLiteral("_"), {QString::fromLatin1(error.message)}}}},
            api::RestApi::newRequestId());
    });
}

DevService::~DevService() = default;

// The service listens on loopback only; if listening fails, no demo data is seeded and no scripted
// members or load start.
bool DevService::start() {
    if (!m_http.listen(QHostAddress::LocalHost, m_options.port))
        return false;
    // Seeding comes after listen succeeds, because origin() is built from port() and the demo data
    // is given that origin.
    demo::seed(m_core, m_membership, m_demoRandom, origin());
    m_users.add(QStringLiteral("demo"), QStringLiteral("demo@tarnwick.com"), QStringLiteral("demopass1"));
    // Scripted members and the load generator share one stage of the core, membership, chat, self,
    // voice and vote services.
    const demo::Stage stage{m_core, m_membership, m_chat, m_self, m_voice, m_votes};
    if (m_options.scripted) {
        // Scripted members run in the six demo rooms listed here and are told whether a media
        // server is configured.
        m_scripted = std::make_unique<demo::ScriptedMembers>(
            stage, m_demoRandom,
            std::vector<QUuid>{demo::rooms::riyadh, demo::rooms::cairo, demo::rooms::english,
                               demo::rooms::poetry, demo::rooms::handRaise, demo::rooms::gate},
            m_options.service.media.has_value());
        m_scripted->start();
    }
    if (m_options.load) {
        // The load runs in the one room named by the options, with the configured member count and
        // total line rate.
        m_load = std::make_unique<demo::LoadGenerator>(stage, m_options.load->roomId, m_options.load->members,
                                                       m_options.load->linesPerSecond);
        m_load->start();
    }
    return true;
}

quint64 DevService::loadLinesSent() const {
    // Answers zero when no load was configured.
    return m_load ? m_load->sent() : 0;
}

QString DevService::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void DevService::route(const http::HttpRequest& request, const http::Responder& responder) {
    // Owners are tried in this order and the first match handles the request: REST API, hub, media
    // pictures, update feed, then development switches. Anything else gets NOT_FOUND.
    if (api::RestApi::owns(request.path))
        m_api.handle(request, responder);
    else if (hub::HubServer::owns(request.path))
        m_hub.handle(request, responder);
    else if (request.path.startsWith(QLatin1String("/media/")))
        serveMedia(request, responder);
    else if (UpdateFeed::owns(request.path))
        m_updates.handle(request, responder, origin());
    else if (request.path.startsWith(QLatin1String("/_dev/")))
        serveControl(request, responder);
    else
        responder.send(notFound());
}

void DevService::serveMedia(const http::HttpRequest& request, const http::Responder& responder) {
    // Only GET requests for /media/zones/<name>.png are served; anything else under /media/ is
    // NOT_FOUND.
    const QString prefix = QStringLiteral("/media/zones/");
    if (request.method != "GET" || !request.path.startsWith(prefix) ||
        !request.path.endsWith(QLatin1String(".png"))) {
        responder.send(notFound());
        return;
    }
    // Worked example: /media/zones/desert.png loses its 13-character prefix to give desert.png,
    // and chopped(4) then removes .png to give desert.
    const QString name = request.path.mid(prefix.size()).chopped(4);
    const auto picture = demo::zonePicture(name);
    // Known pictures are served as PNG that clients may cache for an hour; unknown names get
    // NOT_FOUND.
    responder.send(
        picture
            ? http::HttpResponse::text(200, *picture, "image/png").withHeader("Cache-Control", "max-age=3600")
            : notFound());
}

void DevService::serveControl(const http::HttpRequest& request, const http::Responder& responder) {
    // Development switches for tests and demos: they act as the network or the clock would.
    if (request.method == "POST" && request.path == QLatin1String("/_dev/hub/drop")) {
        // The participantId query value must parse as an id, or the answer is an invalid-field
        // error.
        const auto participantId = parseId(request.queryValue(QStringLiteral("participantId")));
        if (!participantId) {
            responder.send(api::RestApi::errorResponse(
                ServiceError::invalid(QStringLiteral("participantId"), QStringLiteral("Must be a UUID")),
                api::RestApi::newRequestId()));
            return;
        }
        // The answer reports in dropped what hub.drop returns for that participant.
        responder.send(http::HttpResponse::json(
            200, QJsonObject{{QStringLiteral("dropped"), m_hub.drop(*participantId)}}));
        return;
    }
    if (request.method == "POST" && request.path == QLatin1String("/_dev/sessions/end")) {
        // As the service ends sessions on its own account (a staff member's access running out,
        // for one), so that every ending can be seen at a client.
        const auto participantId = parseId(request.queryValue(QStringLiteral("participantId")));
        const QString code = request.queryValue(QStringLiteral("code"));
        // When both values are bad, only participantId is named, because the error is chosen by
        // testing the id first.
        if (!participantId || !hub::isEndingCode(code)) {
            responder.send(api::RestApi::errorResponse(
                participantId
                    ? ServiceError::invalid(QStringLiteral("code"), QStringLiteral("Not an ending code"))
                    : ServiceError::invalid(QStringLiteral("participantId"),
                                            QStringLiteral("Must be a UUID")),
                api::RestApi::newRequestId()));
            return;
        }
        responder.send(http::HttpResponse::json(
            200, QJsonObject{{QStringLiteral("ended"), m_membership.endSession(*participantId, code)}}));
        return;
    }
    if (request.method == "POST" && request.path == QLatin1String("/_dev/rooms/people")) {
        // Someone seated in a room without a client, as the demo's members are: the room's
        // participants list them and everyone inside gets RoomJoined. Benchmarks give the sender
        // of their lines a real place this way.
        const auto roomId = parseId(request.queryValue(QStringLiteral("roomId")));
        // A missing, unparsable or unknown roomId all leave room null, which is reported below as
        // one roomId problem.
        Room* room = roomId ? m_core.directory.room(*roomId) : nullptr;
        // A body that is not a JSON object reaches JsonCheck as an empty object.
        JsonCheck check(QJsonDocument::fromJson(request.body).object());
        const QString id = check.id(QStringLiteral("id"));
        const QString name = check.string(QStringLiteral("name"), {.min = 1, .max = 40});
        const QString mode =
            check.oneOf(QStringLiteral("mode"), {QStringLiteral("GUEST"), QStringLiteral("MEMBER")});
        const std::optional<QString> rank =
            check.nullableString(QStringLiteral("rank"), {.min = 1, .max = 20});
        // A rank that is given must also be a known rank; a null or absent rank leaves the person
        // without one.
        if (rank && !parseRank(*rank))
            check.problem(QStringLiteral("rank"), QStringLiteral("Not a rank"));
        // The duplicate test runs only when every other field checked out, so QUuid(id) is never
        // built from an id that failed its check.
        if (!room)
            check.problem(QStringLiteral("roomId"), QStringLiteral("Must be a room's id"));
        else if (check.ok() && room->participant(QUuid(id)))
            check.problem(QStringLiteral("id"), QStringLiteral("Already in the room"));
        if (!check.ok()) {
            responder.send(api::RestApi::errorResponse(check.error(), api::RestApi::newRequestId()));
            return;
        }
        Participant person;
        person.id = QUuid(id);
        person.name = name;
        person.mode = *parseJoinMode(mode);
        person.rank = rank ? parseRank(*rank) : std::nullopt;
        // Capacity is raised so the seat cannot be refused for lack of room. For example, capacity
        // 10 with 10 online becomes 11.
        room->capacity = std::max(room->capacity, room->onlineCount() + 1);
        // The answer is the seated participant as admitScripted returns it.
        const Participant& seated = m_membership.admitScripted(*room, std::move(person));
        responder.send(http::HttpResponse::json(200, seated.toJson()));
        return;
    }
    if (request.method == "GET" && request.path == QLatin1String("/_dev/voice/speakers")) {
        // The demo speakers program speaks for the scripted members who may talk; it asks here
        // for their media tokens, as their clients would.
        const QString room = request.queryValue(QStringLiteral("roomId"));
        // An empty roomId passes nullopt to scriptedSpeakers; a non-empty one must parse as an id.
        const auto roomId = room.isEmpty() ? std::nullopt : parseId(room);
        // A missing media server is reported ahead of a bad roomId.
        if (!m_core.options.media || (!room.isEmpty() && !roomId)) {
            responder.send(api::RestApi::errorResponse(
                m_core.options.media
                    ? ServiceError::invalid(QStringLiteral("roomId"), QStringLiteral("Must be a UUID"))
                    : ServiceError::of(QStringLiteral("VOICE_UNAVAILABLE")),
                api::RestApi::newRequestId()));
            return;
        }
        responder.send(http::HttpResponse::json(200, demo::scriptedSpeakers(m_core, roomId)));
        return;
    }
    if (request.method == "POST" && request.path == QLatin1String("/_dev/chat/pictures")) {
        // A chat picture stored as a member's post would store it, without a line: benchmarks then
        // send lines that show it.
        const auto roomId = parseId(request.queryValue(QStringLiteral("roomId")));
        // A missing, unparsable or unknown roomId gives the same roomId error.
        Room* room = roomId ? m_core.directory.room(*roomId) : nullptr;
        if (!room) {
            responder.send(api::RestApi::errorResponse(
                ServiceError::invalid(QStringLiteral("roomId"), QStringLiteral("Must be a room's id")),
                api::RestApi::newRequestId()));
            return;
        }
        // toUInt gives 0 for a missing or non-numeric pattern, so such requests store pattern 0's
        // picture.
        const quint32 pattern = request.queryValue(QStringLiteral("pattern")).toUInt();
        // The picture is stored in the room without any chat line, and only its id is returned.
        const QUuid imageId = m_chat.storePicture(*room, demo::chatPicture(pattern));
        responder.send(
            http::HttpResponse::json(200, QJsonObject{{QStringLiteral("imageId"), idText(imageId)}}));
        return;
    }
    // Any other method or path under /_dev/ gets NOT_FOUND.
    responder.send(notFound());
}

} // namespace tarnwick::devservice
