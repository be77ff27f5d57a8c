// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"
#include "foundation/http/RequestOptions.h"

#include <QStringView>
#include <expected>
#include <span>

namespace tarnwick {

enum class HttpMethod : unsigned { Get = 1, Post = 2, Put = 4, Patch = 8, Delete = 16 };

/// The verb on the wire: "GET", "POST" …
QByteArray methodVerb(HttpMethod method);

/// Who authorises a call: nobody (skipAuth and skipRefresh), the account access token with or
/// without refresh on 401, or the room session token passed per call.
enum class Authorization { None, Account, AccountWithoutRefresh, Room };

/// One entry of the REST catalogue. `path` is relative to API_BASE_URL; "{name}" marks a segment.
struct Endpoint {
    QStringView key;
    unsigned methods; ///< HttpMethod flags
    QStringView path;
    Authorization authorization;

    bool allows(HttpMethod method) const { return (methods & static_cast<unsigned>(method)) != 0; }
};

/// Every endpoint the client knows, including those no screen of this release calls.
std::span<const Endpoint> endpointCatalogue();
/// The entry under `key` ("rooms.join"), or null.
const Endpoint* findEndpoint(QStringView key);

/// A path ready for the HTTP client, or why it could not be made.
using ApiPath = std::expected<QString, SchemaFailure>;
/// Values for the "{name}" segments of a path template.
using PathSegments = QList<std::pair<QString, QString>>;

/// The endpoint's path with each segment filled, percent-encoded. An unknown key, or a segment
/// without a value, is a failure naming what is missing.
ApiPath apiPath(QStringView key, const PathSegments& segments = {});

/// The request options that match an authorisation kind; `roomToken` is used for Room.
RequestOptions optionsFor(Authorization authorization, const QString& roomToken = {});

} // namespace tarnwick
