// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/hub/HubOptions.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

/// What a transport reports to its connection. Nothing is reported after `stop`.
struct HubTransportEvents {
    /// Text from the server: whole records, several, or pieces of one.
    std::function<void(const QByteArray& data)> received;
    /// Once, after a successful open: the transport ended by itself; an error unless the server
    /// ended it cleanly.
    std::function<void(const std::optional<AppError>& error)> closed;
};

/// Carries one hub connection's records to a negotiated connection: a WebSocket or long polls.
class HubTransport : public QObject {
    Q_OBJECT

public:
    /// Called once: nothing when the transport is open, else why it could not open.
    using Opened = std::function<void(const std::optional<AppError>& failure)>;

    explicit HubTransport(HubTransportEvents events)
        : m_events(std::move(events)) {}

    virtual HubTransportType type() const = 0;
    /// Opens the transport at the connection's address (id in the query) with the bearer token.
    virtual void open(const QUrl& url, const QString& accessToken, Opened opened) = 0;
    /// Sends whole records.
    virtual void send(const QByteArray& records) = 0;
    /// Ends the transport from this side (telling the server where the transport can); silent
    /// from then on.
    virtual void stop() = 0;

protected:
    HubTransportEvents m_events;
};

/// Stops a transport and lets the event loop delete it, since it is often dropped inside one of
/// its own reports.
struct HubTransportDeleter {
    void operator()(HubTransport* transport) const {
        transport->stop();
        transport->deleteLater();
    }
};
using HubTransportPtr = std::unique_ptr<HubTransport, HubTransportDeleter>;

} // namespace tarnwick
