// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/errors/Failure.h"
#include "foundation/http/CancelToken.h"
#include "foundation/hub/HubOptions.h"

#include <QJsonValue>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <expected>

class QNetworkAccessManager;

namespace tarnwick {

class Scheduler;

/// One transport a negotiate answer offers.
struct AvailableTransport {
    QString transport;
    QStringList transferFormats;

    friend bool operator==(const AvailableTransport&, const AvailableTransport&) = default;
};

/// A negotiate answer as the server sent it: an error, a redirection, or a connection.
struct NegotiateAnswer {
    std::optional<QString> error;
    std::optional<QString> url;
    std::optional<QString> accessToken;
    QString connectionId;
    /// Before version 1 the connection id doubles as the token.
    QString connectionToken;
    int negotiateVersion = 0;
    QList<AvailableTransport> availableTransports;

    friend bool operator==(const NegotiateAnswer&, const NegotiateAnswer&) = default;
};

std::expected<NegotiateAnswer, SchemaFailure> decodeNegotiateAnswer(const QJsonValue& value);

/// A connection the server made for us, after any redirections.
struct Negotiated {
    /// The hub address the transports use (the last redirection's, if any).
    QUrl url;
    /// A redirection's token, which then replaces the caller's for this connection.
    std::optional<QString> accessToken;
    QString connectionId;
    QString connectionToken;
    /// What the server offers and this client speaks (text), in the server's order.
    QList<HubTransportType> transports;
};

struct NegotiateRequest {
    QUrl url;
    QString accessToken;
    std::chrono::milliseconds timeout;
    CancelToken cancel;
};

/// POST {hub}/negotiate?negotiateVersion=1, following up to 100 redirections. Fails (kind
/// websocket) with the server's `error` text as it stands, or with the status of a refusal;
/// cancelling fails it with kind canceled.
[[nodiscard]] AsyncResult<Negotiated> negotiate(QNetworkAccessManager& network, Scheduler& scheduler,
                                                NegotiateRequest request);

/// {hub}/negotiate with the hub's query and negotiateVersion=1.
QUrl negotiateUrl(const QUrl& hubUrl);
/// The hub address with id=<connection token> added to its query.
QUrl transportUrl(const QUrl& hubUrl, const QString& connectionToken);
/// A request to the hub: bearer token when there is one, no cookies.
QNetworkRequest hubRequest(const QUrl& url, const QString& accessToken);

} // namespace tarnwick
