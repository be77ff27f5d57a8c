// SPDX-License-Identifier: MIT
#include "devservice/hub/HubServer.h"

#include "devservice/api/RestApi.h"
#include "devservice/core/Random.h"
#include "devservice/hub/EndingMessages.h"
#include "devservice/hub/LongPollingTransport.h"
#include "devservice/hub/WebSocketTransport.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace tarnwick::devservice::hub {

namespace {

// A negotiated connection must start a transport within this time.
constexpr std::chrono::seconds kTransportLimit{15};
// A closed long-polling connection still answers 204 for a while, so its client sees the end.
constexpr std::chrono::seconds kClosedKept{10};

// Wraps http::HttpResponse::text so the hub's short error answers read as one call with a status
// and its text.
http::HttpResponse plain(int status, const QByteArray& text) {
    return http::HttpResponse::text(status, text);
}

// Builds one element of availableTransports in the negotiate answer; each transport advertises
// both Text and Binary, whatever its name.
QJsonObject transportRecord(const QString& name) {
    return QJsonObject{
        {QStringLiteral("transport"), name},
        {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}};
}

} // namespace

// The query value wins over the header. The header needs more than 7 bytes after trimming, so
// "Bearer abc" gives "abc", while "Bearer" alone or any other scheme gives an empty string, which
// is still passed on to authorize.
QString hubToken(const http::HttpRequest& request) {
    const QString query = request.queryValue(QStringLiteral("access_token"));
    if (!query.isEmpty())
        return query;
    const QByteArray header = request.header("authorization").trimmed();
    if (header.size() > 7 && QByteArrayView(header).first(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(header.mid(7).trimmed());
    return {};
}

// The reaper is single-shot with a zero interval, so the graveyard is emptied on the next turn of
// the event loop after bury and not inside the signal that closed the connection.
HubServer::HubServer(ServiceCore& core, Membership& membership, MethodHandler& methods, QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_membership(membership)
    , m_methods(methods) {
    connect(&m_core.events, &EventBus::delivered, this, &HubServer::deliver);
    connect(&m_core.events, &EventBus::sessionEnded, this, &HubServer::endSessions);
    m_reaper.setSingleShot(true);
    m_reaper.setInterval(0);
    connect(&m_reaper, &QTimer::timeout, this, [this] { m_graveyard.clear(); });
}

// Every connection is cut off from this server's slots before the entries are destroyed, so
// nothing a connection emits while it goes away reaches connectionClosed on a server being torn
// down.
HubServer::~HubServer() {
    for (auto& [token, entry] : m_entries)
        disconnect(entry.connection.get(), nullptr, this, nullptr);
    m_entries.clear();
    m_graveyard.clear();
}

// Erasing the entry also discards its expiry timer and its polling pointer, which points into the
// connection's transport; the connection itself only moves to the graveyard because bury may run
// inside that connection's closed signal.
void HubServer::bury(std::map<QString, Entry>::iterator entry) {
    disconnect(entry->second.connection.get(), nullptr, this, nullptr);
    m_graveyard.push_back(std::move(entry->second.connection));
    m_entries.erase(entry);
    m_reaper.start();
}

// Matches the base path or anything below it with a slash, so "/hub/rooms/negotiate" is owned and
// "/hub/roomsX" is not.
bool HubServer::owns(const QString& path) {
    const QLatin1String base(kPath);
    return path == base || path.startsWith(base + u'/');
}

// QString::left returns the whole token when it is shorter than 22 characters.
QString HubServer::newId() const {
    return Random::token().left(22);
}

// Routes on what follows kPath: negotiate (POST only), then the bare hub path, where GET polls,
// POST brings client records and DELETE stops the connection.
void HubServer::handle(const http::HttpRequest& request, const http::Responder& responder) {
    const QString rest = request.path.mid(static_cast<qsizetype>(qstrlen(kPath)));
    if (rest == QLatin1String("/negotiate") || rest == QLatin1String("/negotiate/")) {
        if (request.method != "POST") {
            responder.send(plain(405, "Negotiate takes POST.").withHeader("Allow", "POST"));
            return;
        }
        negotiate(request, responder);
        return;
    }
    if (!rest.isEmpty() && rest != QLatin1String("/")) {
        responder.send(plain(404, "Not found."));
        return;
    }
    if (request.method != "GET" && request.method != "POST" && request.method != "DELETE") {
        responder.send(plain(405, "Method not allowed.").withHeader("Allow", "GET, POST, DELETE"));
        return;
    }
    // Only GET may reach a closed connection, so a long-polling client still gets its 204 while
    // the closed entry is kept; POST and DELETE on it get 404.
    auto entry = entryFor(request, request.method == "GET");
    if (!entry) {
        responder.send(entry.error());
        return;
    }
    Entry& found = **entry;
    if (request.method == "GET") {
        poll(found, responder);
        return;
    }
    if (!found.polling) {
        responder.send(plain(400, "This connection does not use long polling."));
        return;
    }
    if (request.method == "POST") {
        // The transport can already be closed (for example after the client stayed away too long)
        // while the entry remains, so posted records are refused here.
        if (found.polling->isClosed()) {
            responder.send(plain(404, "The connection has ended."));
            return;
        }
        found.polling->deliver(request.body);
        responder.send(plain(200, {}));
        return;
    }
    // DELETE: the client stops.
    found.connection->stop();
    responder.send(plain(202, {}));
}

// The caller is authorized with the bearer token before any connection is created; a failure
// answers with the REST API's error form.
void HubServer::negotiate(const http::HttpRequest& request, const http::Responder& responder) {
    const auto caller = m_membership.authorize(hubToken(request));
    if (!caller) {
        responder.send(api::RestApi::errorResponse(caller.error(), api::RestApi::newRequestId()));
        return;
    }
    const QString version = request.queryValue(QStringLiteral("negotiateVersion"));
    // toInt gives 0 for a missing or non-numeric value, so no negotiateVersion means the
    // unversioned answer, and "2" is answered as version 1.
    const bool versioned = version.toInt() >= 1;
    const QString connectionId = newId();
    // Before version 1 the connection id is also the token that names the connection.
    const QString token = versioned ? newId() : connectionId;
    auto connection = std::make_unique<HubConnection>(
        connectionId, token, HubIdentity{caller->participant.id, caller->room.id}, m_core.clock, m_methods);
    const QUuid participantId = caller->participant.id;
    // The lambda looks the entry up by token because it may be gone; the counted flag makes
    // connectionOpened run at most once per entry, paired with the single connectionClosed call in
    // connectionClosed.
    connect(connection.get(), &HubConnection::opened, this, [this, token, participantId] {
        const auto it = m_entries.find(token);
        if (it != m_entries.end() && !it->second.counted) {
            it->second.counted = true;
            m_membership.connectionOpened(participantId);
        }
    });
    connect(connection.get(), &HubConnection::closed, this, [this, token] { connectionClosed(token); });
    Entry entry;
    entry.connection = std::move(connection);
    // A connection that has attached no transport within 15 seconds is dropped; attaching a
    // transport resets this timer.
    entry.expiry = Timer(m_core.clock, kTransportLimit, [this, token] {
        const auto it = m_entries.find(token);
        if (it != m_entries.end() && !it->second.connection->transport())
            it->second.connection->drop();
    });
    // Entries are keyed by the token, while m_byParticipant lets deliver, endSessions and drop
    // find every token of one participant.
    m_entries.emplace(token, std::move(entry));
    m_byParticipant.insert(participantId, token);

    QJsonObject answer{
        {QStringLiteral("connectionId"), connectionId},
        {QStringLiteral("negotiateVersion"), versioned ? 1 : 0},
        {QStringLiteral("availableTransports"), QJsonArray{transportRecord(QStringLiteral("WebSockets")),
                                                           transportRecord(QStringLiteral("LongPolling"))}}};
    if (versioned)
        answer.insert(QStringLiteral("connectionToken"), token);
    responder.send(http::HttpResponse::json(200, answer));
}

// The id query value is looked up among the tokens. A closed connection is handed out without
// checking the token when allowClosed is set; otherwise it is refused with 404 as if unknown.
std::expected<HubServer::Entry*, http::HttpResponse> HubServer::entryFor(const http::HttpRequest& request,
                                                                         bool allowClosed) {
    const QString id = request.queryValue(QStringLiteral("id"));
    if (id.isEmpty())
        return std::unexpected(plain(400, "Connection ID required"));
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return std::unexpected(plain(404, "No Connection with that ID"));
    Entry& entry = it->second;
    if (entry.connection->isClosed()) {
        if (allowClosed)
            return &entry;
        return std::unexpected(plain(404, "No Connection with that ID"));
    }
    // The bearer of every transport request must be the participant who negotiated.
    const auto caller = m_membership.authorize(hubToken(request));
    // A token that fails authorization gets the REST error response; a valid token of a different
    // participant gets 403.
    if (!caller || caller->participant.id != entry.connection->identity().participantId)
        return std::unexpected(
            caller ? plain(403, "The token belongs to another participant.")
                   : api::RestApi::errorResponse(caller.error(), api::RestApi::newRequestId()));
    return &entry;
}

// The first GET attaches a long-polling transport and cancels the transport limit. When the
// connection carries a WebSocket instead, polling stays null and the GET gets 400, or 204 once the
// connection is closed.
void HubServer::poll(Entry& entry, const http::Responder& responder) {
    HubConnection& connection = *entry.connection;
    if (!connection.transport() && !connection.isClosed()) {
        auto transport = std::make_unique<LongPollingTransport>(connection.listener(), m_core.clock);
        entry.polling = transport.get();
        entry.expiry.reset();
        connection.attach(std::move(transport));
    }
    if (!entry.polling) {
        responder.send(connection.isClosed() ? http::HttpResponse::empty(204)
                                             : plain(400, "This connection does not use long polling."));
        return;
    }
    entry.polling->poll(responder);
}

// Only the bare hub path, with or without a trailing slash, may upgrade; a nullopt result lets the
// upgrade through, and 409 refuses a second transport.
std::optional<http::HttpResponse> HubServer::vetUpgrade(const http::HttpRequest& request) {
    if (!owns(request.path) ||
        (request.path != QLatin1String(kPath) && request.path != QLatin1String(kPath) + u'/'))
        return plain(404, "Not found.");
    auto entry = entryFor(request, false);
    if (!entry)
        return entry.error();
    if ((*entry)->connection->transport())
        return plain(409, "The connection already has a transport.");
    return std::nullopt;
}

// State is checked again because it can change between vetUpgrade and this call; the token is not
// checked here, only in vetUpgrade.
void HubServer::acceptWebSocket(http::WebSocketPtr socket) {
    const QUrlQuery query(socket->requestUrl());
    const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.connection->transport() || it->second.connection->isClosed()) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                      QStringLiteral("No connection with that ID"));
        return;
    }
    HubConnection& connection = *it->second.connection;
    it->second.expiry.reset();
    connection.attach(std::make_unique<WebSocketTransport>(std::move(socket), connection.listener()));
}

// Runs once per close signal: it unlists the token, balances the opened count, and answers any
// held poll through close().
void HubServer::connectionClosed(const QString& token) {
    const auto it = m_entries.find(token);
    if (it == m_entries.end())
        return;
    Entry& entry = it->second;
    const QUuid participantId = entry.connection->identity().participantId;
    m_byParticipant.remove(participantId, token);
    if (entry.counted) {
        entry.counted = false;
        m_membership.connectionClosed(participantId);
    }
    if (entry.polling && !entry.polling->isClosed())
        entry.polling->close();
    // A long-polling entry stays findable for kClosedKept so later GETs still get 204; assigning
    // the new Timer replaces the old expiry. WebSocket entries are buried at once.
    if (entry.polling) {
        entry.expiry = Timer(m_core.clock, kClosedKept, [this, token] {
            if (const auto kept = m_entries.find(token); kept != m_entries.end())
                bury(kept);
        });
        return;
    }
    bury(it);
}

// values returns a copied list, so each token still listed is looked up again and skipped if its
// entry is gone; a recipient with no connections sends nothing.
void HubServer::deliver(const QList<QUuid>& recipients, const QString& event, const QJsonObject& payload) {
    for (const QUuid& participantId : recipients) {
        for (const QString& token : m_byParticipant.values(participantId)) {
            const auto it = m_entries.find(token);
            if (it != m_entries.end())
                it->second.connection->sendEvent(event, payload);
        }
    }
}

void HubServer::endSessions(const QUuid& participantId, const QString& code) {
    for (const QString& token : m_byParticipant.values(participantId)) {
        const auto it = m_entries.find(token);
        if (it != m_entries.end())
            it->second.connection->endSession(code, endingMessage(code));
    }
}

// The returned count is the number of tokens listed for the participant at the call, including any
// whose entry is no longer found.
int HubServer::drop(const QUuid& participantId) {
    const QList<QString> tokens = m_byParticipant.values(participantId);
    for (const QString& token : tokens) {
        const auto it = m_entries.find(token);
        if (it != m_entries.end())
            it->second.connection->drop();
    }
    return static_cast<int>(tokens.size());
}

// Closed long-polling entries kept for their final 204 stay in m_entries, so only isOpen decides
// the count.
int HubServer::openConnections() const {
    int count = 0;
    for (const auto& [token, entry] : m_entries)
        count += entry.connection->isOpen() ? 1 : 0;
    return count;
}

} // namespace tarnwick::devservice::hub
