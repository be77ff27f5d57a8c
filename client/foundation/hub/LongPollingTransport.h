// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/hub/HubTransport.h"
#include "foundation/timing/Timer.h"

#include <QPointer>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace tarnwick {

struct LongPollingTiming {
    /// The first poll, each send, the stop.
    std::chrono::milliseconds request;
    /// A poll unanswered for this long is made again.
    std::chrono::milliseconds poll;
};

/// The hub over HTTP: a first GET that opens, then a loop of GETs that bring records (200 with
/// text, 200 empty: nothing yet, 204: the server ended the connection), POSTs that carry the
/// records sent meanwhile merged into one body, and a DELETE on stop. Every request carries the
/// bearer token; a 401 fetches a fresh token and repeats the request once.
class LongPollingTransport final : public HubTransport {
    Q_OBJECT

public:
    LongPollingTransport(QNetworkAccessManager& network, Scheduler& scheduler, LongPollingTiming timing,
                         std::function<QString()> freshToken, HubTransportEvents events);
    ~LongPollingTransport() override;

    HubTransportType type() const override { return HubTransportType::LongPolling; }
    void open(const QUrl& url, const QString& accessToken, Opened opened) override;
    void send(const QByteArray& records) override;
    void stop() override;

private:
    /// One request in flight, with its time limit and whether it has been repeated after a 401.
    struct Exchange {
        QByteArray verb;
        QByteArray body;
        std::chrono::milliseconds limit{};
        QPointer<QNetworkReply> reply;
        Timer timer;
        bool timedOut = false;
        bool repeated = false;
    };
    enum class Step { Open, Poll, Send };

    void issue(Exchange& exchange, Step step);
    void finished(Exchange& exchange, Step step, QNetworkReply& reply);
    void poll();
    void flush();
    void end(const std::optional<AppError>& error);
    static void cancel(Exchange& exchange);

    QNetworkAccessManager& m_network;
    Scheduler& m_scheduler;
    LongPollingTiming m_timing;
    std::function<QString()> m_freshToken;
    QUrl m_url;
    QString m_token;
    Opened m_opened;
    Exchange m_receiving;
    Exchange m_sending;
    QByteArray m_queue;
    bool m_open = false;
    bool m_stopped = false;
};

} // namespace tarnwick
