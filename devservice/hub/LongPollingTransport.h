// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/core/Clock.h"
#include "devservice/http/Responder.h"
#include "devservice/hub/HubTransport.h"

#include <optional>

namespace tarnwick::devservice::hub {

/// A hub transport over long polling: each GET waits for records (up to a limit), each POST
/// brings the client's records. A closed transport answers its polls with 204.
class LongPollingTransport final : public HubTransport {
public:
    static constexpr std::chrono::seconds kPollLimit{90};
    /// A client that has not polled again within this time is gone.
    static constexpr std::chrono::seconds kAbsenceLimit{15};

    LongPollingTransport(TransportListener& listener, Clock& clock);
    ~LongPollingTransport() override;

    /// Takes a GET: answers at once when there is something to say, otherwise holds it.
    void poll(const http::Responder& responder);
    /// Takes the body of a POST.
    void deliver(const QByteArray& data) { m_listener.received(data); }
    bool isClosed() const { return m_closed; }

    void send(const QByteArray& records) override;
    void close() override;
    void abort() override;
    bool expectsClientPings() const override { return false; }
    QString name() const override { return QStringLiteral("LongPolling"); }

private:
    TransportListener& m_listener;
    Clock& m_clock;
    QByteArray m_queue;
    std::optional<http::Responder> m_poll;
    Timer m_pollLimit;
    Timer m_absence;
    Timer m_watch;
    bool m_firstPollDone = false;
    bool m_closed = false;
    bool m_aborted = false;
    bool m_gone = false;

    void answerPoll(int status);
    void armAbsence();
    void watch();
    void gone();
};

} // namespace tarnwick::devservice::hub
