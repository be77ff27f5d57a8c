// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/http/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tarnwick {

/// Query-string parameters in order; an absent value leaves its key out.
using QueryParams = QList<std::pair<QString, std::optional<QString>>>;

/// How one call is made, besides its method, path and body.
struct RequestOptions {
    /// Authorise with this token (a room session token); implies skipAuth and skipRefresh.
    std::optional<QString> bearerToken = std::nullopt;
    /// Do not attach the account access token.
    bool skipAuth = false;
    /// On 401, do not try to refresh the account token.
    bool skipRefresh = false;
    /// Cancelling it aborts the request, which then fails with kind canceled.
    std::optional<CancelToken> signal = std::nullopt;
    QueryParams params = {};
    QList<std::pair<QByteArray, QByteArray>> headers = {};
};

} // namespace tarnwick
