// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick::devservice::hub {

/// Carries one hub connection's records: a WebSocket or a series of long polls.
class HubTransport {
public:
    HubTransport() = default;
    HubTransport(const HubTransport&) = delete;
    HubTransport& operator=(const HubTransport&) = delete;
    virtual ~HubTransport() = default;

    /// Sends whole records (each ends with the separator); never splits one.
    virtual void send(const QByteArray& records) = 0;
    /// Ends the transport after what was sent has gone out.
    virtual void close() = 0;
    /// Drops the transport at once, as a failing network would.
    virtual void abort() = 0;
    /// Whether a client that sends nothing for a while counts as gone (clients ping on WebSockets only).
    virtual bool expectsClientPings() const = 0;
    virtual QString name() const = 0;
};

/// What a transport reports to the connection it carries.
class TransportListener {
public:
    TransportListener() = default;
    TransportListener(const TransportListener&) = delete;
    TransportListener& operator=(const TransportListener&) = delete;
    virtual ~TransportListener() = default;

    virtual void received(const QByteArray& data) = 0;
    virtual void transportClosed() = 0;
};

} // namespace tarnwick::devservice::hub
