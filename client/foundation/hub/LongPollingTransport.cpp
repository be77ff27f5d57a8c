// SPDX-License-Identifier: MIT
#include "foundation/hub/LongPollingTransport.h"

#include "foundation/hub/HubFailure.h"
#include "foundation/hub/Negotiation.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace tarnwick {
namespace {

// A poll's address: the connection's, plus the time, so that no cache along the way answers it.
QUrl pollUrl(const QUrl& url) {
    // An earlier "_" item is removed first, so repeated polls carry one timestamp rather than
    // piling them up: "?id=x&_=100" becomes "?id=x&_=250", not "?id=x&_=100&_=250".
    QUrl out = url;
    QUrlQuery query(out);
    query.removeAllQueryItems(QStringLiteral("_"));
    query.addQueryItem(QStringLiteral("_"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    out.setQuery(query);
    return out;
}

// Yields 0 when no HTTP status arrived, such as a refused connection or an aborted reply, because
// an empty attribute converts to 0.
int statusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A time-out is checked first, because the abort that ends a timed-out reply leaves only an abort
// message. Next any HTTP status: a 503 gives "Unexpected response code: 503." with status 503.
// Otherwise the network layer's own text is used.
AppError requestFailure(const QNetworkReply& reply, bool timedOut) {
    if (timedOut)
        return hubFailure(QStringLiteral("The server did not answer in time."));
    if (const int status = statusOf(reply); status != 0)
        return hubFailure(QStringLiteral("Unexpected response code: %1.").arg(status), status);
    return hubFailure(reply.errorString());
}

} // namespace

LongPollingTransport::LongPollingTransport(QNetworkAccessManager& network, Scheduler& scheduler,
                                           LongPollingTiming timing, std::function<QString()> freshToken,
                                           HubTransportEvents events)
    : HubTransport(std::move(events))
    , m_network(network)
    , m_scheduler(scheduler)
    , m_timing(timing)
    , m_freshToken(std::move(freshToken)) {
}

// Marking the transport stopped and disconnecting both replies means no report comes from a
// destroyed transport.
LongPollingTransport::~LongPollingTransport() {
    m_stopped = true;
    cancel(m_receiving);
    cancel(m_sending);
}

void LongPollingTransport::open(const QUrl& url, const QString& accessToken, Opened opened) {
    m_url = url;
    m_token = accessToken;
    m_opened = std::move(opened);
    // The opening GET has the short request limit, not the poll limit, and may still be repeated
    // once after a 401.
    m_receiving = Exchange{"GET", {}, m_timing.request, {}, {}, false, false};
    issue(m_receiving, Step::Open);
}

// The reply is disconnected before the abort, so the abort's own finished signal never reaches
// finished().
void LongPollingTransport::cancel(Exchange& exchange) {
    exchange.timer.reset();
    if (QNetworkReply* reply = exchange.reply.data()) {
        exchange.reply = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
}

void LongPollingTransport::issue(Exchange& exchange, Step step) {
    exchange.timedOut = false;
    // Sends go to the bare connection address; the open and each poll get a fresh timestamp.
    const QUrl url = step == Step::Send ? m_url : pollUrl(m_url);
    QNetworkRequest request = hubRequest(url, m_token);
    if (step == Step::Send)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain;charset=UTF-8"));
    QNetworkReply* reply = m_network.sendCustomRequest(request, exchange.verb, exchange.body);
    exchange.reply = reply;
    // The exchange is a member and lives as long as the transport. The comparison drops a finish
    // from a reply that a newer request on the same exchange has replaced.
    connect(reply, &QNetworkReply::finished, this, [this, &exchange, step, reply] {
        if (exchange.reply != reply)
            return;
        exchange.timer.reset();
        exchange.reply = nullptr;
        // Still readable here; the event loop deletes it afterwards.
        reply->deleteLater();
        finished(exchange, step, *reply);
    });
    // The timer only aborts. The abort then fires finished with timedOut set, and finished()
    // treats that as status 0.
    exchange.timer.start(m_scheduler, exchange.limit, [&exchange] {
        exchange.timedOut = true;
        if (exchange.reply)
            exchange.reply->abort();
    });
}

void LongPollingTransport::finished(Exchange& exchange, Step step, QNetworkReply& reply) {
    if (m_stopped)
        return;
    const int status = exchange.timedOut ? 0 : statusOf(reply);
    // The 401 retry happens once per request. poll() and flush() clear repeated, so every new poll
    // or POST may retry once. The fresh token stays for all later requests.
    if (status == 401 && !exchange.repeated && m_freshToken) {
        exchange.repeated = true;
        m_token = m_freshToken();
        issue(exchange, step);
        return;
    }
    switch (step) {
    case Step::Open:
        // Any status but 200 fails the open, a second 401 included. The transport is marked
        // stopped, so stop() sends no DELETE, and closed is never reported.
        if (status != 200) {
            m_stopped = true;
            if (auto opened = std::exchange(m_opened, {}))
                opened(requestFailure(reply, exchange.timedOut));
            return;
        }
        m_open = true;
        // The callback is taken out before it runs, so it runs only once. It may stop the
        // transport, hence the check before flushing and polling.
        if (auto opened = std::exchange(m_opened, {}))
            opened(std::nullopt);
        if (!m_stopped) {
            // Records passed to send() while the open was under way go now.
            flush();
            poll();
        }
        return;
    case Step::Poll:
        // A poll with no answer in time is made again without an error.
        if (exchange.timedOut) {
            poll();
        } else if (status == 200) {
            // An empty 200 means nothing has arrived yet. The received handler may stop the
            // transport, hence the check before the next poll.
            if (const QByteArray data = reply.readAll(); !data.isEmpty())
                m_events.received(data);
            if (!m_stopped)
                poll();
        } else if (status == 204) {
            end(std::nullopt);
        } else {
            end(requestFailure(reply, false));
        }
        return;
    case Step::Send:
        // Any non-2xx answer ends the transport. After a success, flush() sends whatever queued
        // during the POST.
        if (status < 200 || status > 299)
            end(requestFailure(reply, exchange.timedOut));
        else
            flush();
        return;
    }
}

void LongPollingTransport::poll() {
    m_receiving.verb = "GET";
    m_receiving.body.clear();
    m_receiving.limit = m_timing.poll;
    m_receiving.repeated = false;
    issue(m_receiving, Step::Poll);
}

void LongPollingTransport::send(const QByteArray& records) {
    if (m_stopped)
        return;
    m_queue += records;
    flush();
}

void LongPollingTransport::flush() {
    // One POST at a time: the server refuses overlapping ones, so what comes meanwhile waits and
    // goes merged into the next.
    if (!m_open || m_stopped || m_sending.reply || m_queue.isEmpty())
        return;
    m_sending.verb = "POST";
    // Records A and B passed to send() while a POST is out leave together as one body "AB".
    m_sending.body = std::exchange(m_queue, {});
    m_sending.limit = m_timing.request;
    m_sending.repeated = false;
    issue(m_sending, Step::Send);
}

// Reports closed at most once: m_stopped blocks a second end and any later stop().
void LongPollingTransport::end(const std::optional<AppError>& error) {
    if (m_stopped)
        return;
    m_stopped = true;
    cancel(m_receiving);
    cancel(m_sending);
    if (m_events.closed)
        m_events.closed(error);
}

// Clearing m_opened means an open still under way never reports back. No closed event follows a
// stop from this side.
void LongPollingTransport::stop() {
    if (m_stopped)
        return;
    m_stopped = true;
    m_opened = {};
    cancel(m_receiving);
    cancel(m_sending);
    if (!m_open)
        return;
    // Tells the server the client is gone. Nobody waits for the answer (a 404 is fine), so the
    // network layer's own limit ends a request that hangs.
    QNetworkRequest request = hubRequest(m_url, m_token);
    // Nothing here aborts the DELETE, so the network layer's transfer limit ends it. The reply
    // deletes itself once finished.
    request.setTransferTimeout(static_cast<int>(m_timing.request.count()));
    QNetworkReply* reply = m_network.sendCustomRequest(request, "DELETE");
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace tarnwick
