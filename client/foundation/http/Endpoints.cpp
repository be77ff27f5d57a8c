// SPDX-License-Identifier: MIT
#include "foundation/http/Endpoints.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>

namespace tarnwick {
namespace {

// Each method becomes an unsigned value so a catalogue entry can combine several with |, as in GET
// | PUT for rooms.lock or POST | DELETE for rooms.mute.
constexpr unsigned GET = static_cast<unsigned>(HttpMethod::Get);
constexpr unsigned POST = static_cast<unsigned>(HttpMethod::Post);
constexpr unsigned PUT = static_cast<unsigned>(HttpMethod::Put);
constexpr unsigned PATCH = static_cast<unsigned>(HttpMethod::Patch);
constexpr unsigned DELETE = static_cast<unsigned>(HttpMethod::Delete);

using enum Authorization;

// Entries without a caller in this release carry the methods their resource would naturally take.
constexpr std::array catalogue{
    Endpoint{u"auth.login", POST, u"/auth/login", None},
    Endpoint{u"auth.register", POST, u"/auth/register", None},
    Endpoint{u"auth.refresh", POST, u"/auth/refresh", None},
    Endpoint{u"auth.logout", POST, u"/auth/logout", AccountWithoutRefresh},
    Endpoint{u"auth.me", GET, u"/auth/me", Account},
    Endpoint{u"zones.list", GET, u"/zones", None},
    Endpoint{u"rooms.list", GET, u"/rooms", None},
    Endpoint{u"rooms.byId", GET, u"/rooms/{roomId}", None},
    Endpoint{u"rooms.join", POST, u"/rooms/{roomId}/join", None},
    Endpoint{u"rooms.knockStatus", GET, u"/rooms/{roomId}/knocks/{knockId}/status", None},
    Endpoint{u"rooms.knock", DELETE, u"/rooms/{roomId}/knocks/{knockId}", None},
    Endpoint{u"rooms.leave", POST, u"/rooms/{roomId}/leave", Room},
    Endpoint{u"rooms.participants", GET, u"/rooms/{roomId}/participants", Room},
    Endpoint{u"rooms.myStatus", PUT, u"/rooms/{roomId}/me/status", Room},
    Endpoint{u"rooms.mySpeaker", PUT, u"/rooms/{roomId}/me/speaker", Room},
    Endpoint{u"rooms.myPermissions", GET, u"/rooms/{roomId}/me/permissions", Room},
    Endpoint{u"rooms.myPassword", PUT, u"/rooms/{roomId}/me/password", Room},
    Endpoint{u"rooms.participantInfo", GET, u"/rooms/{roomId}/participants/{participantId}/info", Room},
    Endpoint{u"rooms.mute", POST | DELETE, u"/rooms/{roomId}/participants/{participantId}/mute", Room},
    Endpoint{u"rooms.kick", POST, u"/rooms/{roomId}/participants/{participantId}/kick", Room},
    Endpoint{u"rooms.warn", POST, u"/rooms/{roomId}/participants/{participantId}/warn", Room},
    Endpoint{u"rooms.ban", POST, u"/rooms/{roomId}/participants/{participantId}/ban", Room},
    Endpoint{u"rooms.bans", GET, u"/rooms/{roomId}/bans", Room},
    Endpoint{u"rooms.banById", DELETE, u"/rooms/{roomId}/bans/{banId}", Room},
    Endpoint{u"rooms.knocks", GET, u"/rooms/{roomId}/knocks", Room},
    Endpoint{u"rooms.knockAccept", POST, u"/rooms/{roomId}/knocks/{knockId}/accept", Room},
    Endpoint{u"rooms.knockReject", POST, u"/rooms/{roomId}/knocks/{knockId}/reject", Room},
    Endpoint{u"rooms.knockBan", POST, u"/rooms/{roomId}/knocks/{knockId}/ban", Room},
    Endpoint{u"rooms.lock", GET | PUT, u"/rooms/{roomId}/lock", Room},
    Endpoint{u"rooms.lockAllowed", GET | PUT, u"/rooms/{roomId}/lock/allowed", Room},
    Endpoint{u"rooms.accounts", GET | POST, u"/rooms/{roomId}/accounts", Room},
    Endpoint{u"rooms.account", PUT | DELETE, u"/rooms/{roomId}/accounts/{accountId}", Room},
    Endpoint{u"rooms.accountRank", PUT, u"/rooms/{roomId}/accounts/{accountId}/rank", Room},
    Endpoint{u"rooms.accountPassword", PUT, u"/rooms/{roomId}/accounts/{accountId}/password", Room},
    Endpoint{u"rooms.accountPermissionsCatalogue", GET, u"/rooms/{roomId}/accounts/permissions/catalogue",
             Room},
    Endpoint{u"rooms.roomPassword", PUT, u"/rooms/{roomId}/room-password", Room},
    Endpoint{u"rooms.broadcast", POST, u"/rooms/{roomId}/broadcast", Room},
    Endpoint{u"rooms.votes", POST, u"/rooms/{roomId}/votes", Room},
    Endpoint{u"rooms.vote", DELETE, u"/rooms/{roomId}/votes/{voteId}", Room},
    Endpoint{u"rooms.voteBallots", POST, u"/rooms/{roomId}/votes/{voteId}/ballots", Room},
    Endpoint{u"rooms.voteFinish", POST, u"/rooms/{roomId}/votes/{voteId}/finish", Room},
    Endpoint{u"rooms.chat", DELETE, u"/rooms/{roomId}/chat", Room},
    Endpoint{u"rooms.chatMessage", DELETE, u"/rooms/{roomId}/chat/messages/{messageId}", Room},
    Endpoint{u"rooms.chatImage", GET, u"/rooms/{roomId}/chat/images/{imageId}", Room},
    Endpoint{u"rooms.voiceToken", POST, u"/rooms/{roomId}/voice/token", Room},
    Endpoint{u"rooms.voicePermissions", POST, u"/rooms/{roomId}/voice/permissions", Room},
    Endpoint{u"rooms.voiceSettings", GET | PUT, u"/rooms/{roomId}/voice/settings", Room},
    Endpoint{u"rooms.voiceMic", POST | DELETE, u"/rooms/{roomId}/voice/mic", Room},
    Endpoint{u"rooms.voiceHand", POST | DELETE, u"/rooms/{roomId}/voice/hand", Room},
    Endpoint{u"rooms.voiceParticipantMic", POST | DELETE,
             u"/rooms/{roomId}/voice/participants/{participantId}/mic", Room},
    Endpoint{u"rooms.voiceParticipantHand", DELETE,
             u"/rooms/{roomId}/voice/participants/{participantId}/hand", Room},
    Endpoint{u"rooms.voiceCamera", POST | DELETE, u"/rooms/{roomId}/voice/camera", Room},
    Endpoint{u"rooms.voiceParticipantCamera", DELETE,
             u"/rooms/{roomId}/voice/participants/{participantId}/camera", Room},
    Endpoint{u"rooms.overview", GET, u"/rooms/{roomId}/overview", Room},
    Endpoint{u"rooms.settings", GET | PUT, u"/rooms/{roomId}/settings", Room},
    Endpoint{u"rooms.countryBlocks", GET | POST, u"/rooms/{roomId}/country-blocks", Room},
    Endpoint{u"rooms.countryBlockById", DELETE, u"/rooms/{roomId}/country-blocks/{blockId}", Room},
    Endpoint{u"rooms.snapshots", GET | POST, u"/rooms/{roomId}/snapshots", Room},
    Endpoint{u"rooms.snapshotRestore", POST, u"/rooms/{roomId}/snapshots/{snapshotId}/restore", Room},
    Endpoint{u"rooms.audit", GET, u"/rooms/{roomId}/audit", Room},
    Endpoint{u"rooms.moderatorReports", GET, u"/rooms/{roomId}/moderators/reports", Room},
    Endpoint{u"users.byId", GET, u"/users/{userId}", Account},
    Endpoint{u"users.search", GET, u"/users/search", Account},
    Endpoint{u"profile.me", GET, u"/profile", Account},
    Endpoint{u"profile.update", PATCH, u"/profile", Account},
    Endpoint{u"profile.avatar", POST | DELETE, u"/profile/avatar", Account},
    Endpoint{u"chat.conversations", GET | POST, u"/chat/conversations", Account},
    Endpoint{u"chat.messages", GET | POST, u"/chat/conversations/{conversationId}/messages", Account},
    Endpoint{u"chat.message", PATCH | DELETE, u"/chat/messages/{messageId}", Account},
    Endpoint{u"notifications.list", GET, u"/notifications", Account},
    Endpoint{u"notifications.markRead", POST, u"/notifications/{notificationId}/read", Account},
    Endpoint{u"notifications.markAllRead", POST, u"/notifications/read-all", Account},
    Endpoint{u"wallet.balance", GET, u"/wallet/balance", Account},
    Endpoint{u"wallet.transactions", GET, u"/wallet/transactions", Account},
    Endpoint{u"moderation.reports", GET | POST, u"/moderation/reports", Account},
    Endpoint{u"moderation.reportById", GET | PATCH, u"/moderation/reports/{reportId}", Account},
};

// Builds a failure with exactly one problem whose path is the given name, for example "roomId"
// with "Required", or "endpoint" for an unknown key.
SchemaFailure problemAt(const QString& name, QString message) {
    return SchemaFailure{{SchemaProblem{{name}, std::move(message)}}};
}

} // namespace

// Each of the five enum values returns its uppercase HTTP verb. Q_UNREACHABLE marks any other
// value as impossible, and the empty return after it is never reached by a valid method.
QByteArray methodVerb(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get:
        return QByteArrayLiteral("GET");
    case HttpMethod::Post:
        return QByteArrayLiteral("POST");
    case HttpMethod::Put:
        return QByteArrayLiteral("PUT");
    case HttpMethod::Patch:
        return QByteArrayLiteral("PATCH");
    case HttpMethod::Delete:
        return QByteArrayLiteral("DELETE");
    }
    Q_UNREACHABLE();
    return {};
}

// The view points at the static catalogue array, so it stays valid for the whole run and is never
// empty.
std::span<const Endpoint> endpointCatalogue() {
    return catalogue;
}

// A linear search in catalogue order: the first entry whose key equals the given key wins. An
// unknown key gives nullptr, which apiPath reports as an "endpoint" problem.
const Endpoint* findEndpoint(QStringView key) {
    const auto found =
        std::ranges::find_if(catalogue, [key](const Endpoint& endpoint) { return endpoint.key == key; });
    return found == catalogue.end() ? nullptr : &*found;
}

// Fills each {name} placeholder of the endpoint's path with its value from segments. For example,
// "rooms.kick" with roomId "a b" and participantId "p/1" gives
// "/rooms/a%20b/participants/p%2F1/kick". Pairs whose names do not appear in the path are ignored.
ApiPath apiPath(QStringView key, const PathSegments& segments) {
    const Endpoint* endpoint = findEndpoint(key);
    if (!endpoint)
        return std::unexpected(
            problemAt(QStringLiteral("endpoint"), QStringLiteral("Unknown endpoint ") + key.toString()));
    // The pattern matches a placeholder of word characters in braces and captures the name. It is
    // static so it is compiled once and shared by all calls.
    static const QRegularExpression segment(QStringLiteral(R"(\{(\w+)\})"));
    QString path;
    // copied is the offset just past the last placeholder handled, so the literal text between
    // placeholders is copied exactly once.
    qsizetype copied = 0;
    // Placeholders are handled left to right in the order they appear in the path.
    for (const QRegularExpressionMatch& match : segment.globalMatch(endpoint->path.toString())) {
        const QString name = match.captured(1);
        const auto value =
            std::ranges::find_if(segments, [&name](const auto& pair) { return pair.first == name; });
        // A placeholder with no pair, or with an empty value, fails the whole call with the
        // placeholder's name as the problem path. When a name occurs twice in segments, the first
        // pair is used.
        if (value == segments.end() || value->second.isEmpty())
            return std::unexpected(problemAt(name, QStringLiteral("Required")));
        // This appends the literal text from the end of the previous placeholder up to this one,
        // such as "/participants/" between {roomId} and {participantId}.
        path += endpoint->path.sliced(copied, match.capturedStart() - copied);
        // Every byte outside the unreserved set is encoded, "/" included, so a value stays one segment.
        path += QString::fromLatin1(QUrl::toPercentEncoding(value->second));
        copied = match.capturedEnd();
    }
    // This adds the text after the last placeholder, such as "/kick". A path without placeholders,
    // like "/zones", is copied whole.
    path += endpoint->path.sliced(copied);
    return path;
}

RequestOptions optionsFor(Authorization authorization, const QString& roomToken) {
    switch (authorization) {
    case Authorization::None:
        return {.skipAuth = true, .skipRefresh = true};
    case Authorization::Account:
        return {};
    case Authorization::AccountWithoutRefresh:
        return {.skipRefresh = true};
    case Authorization::Room:
        return {.bearerToken = roomToken};
    }
    // All four kinds return inside the switch; the empty return after Q_UNREACHABLE is never
    // reached with a valid value.
    Q_UNREACHABLE();
    return {};
}

} // namespace tarnwick
