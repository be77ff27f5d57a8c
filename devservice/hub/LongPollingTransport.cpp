// SPDX-License-Identifier: MIT
#include "devservice/hub/LongPollingTransport.h"

#include "devservice/http/HttpResponse.h"

namespace tarnwick::devservice::hub {

namespace {

// How often a held poll is checked for a client that has gone.
constexpr std::chrono::seconds kWatchInterval{5};

} // namespace

// The absence timer starts at once, so a client that never sends its first poll is reported gone
// after kAbsenceLimit.
LongPollingTransport::LongPollingTransport(TransportListener& listener, Clock& clock)
    : m_listener(listener)
    , m_clock(clock) {
    armAbsence();
}

// A poll still held is answered with an empty 204 so its client is not left waiting.
LongPollingTransport::~LongPollingTransport() {
    if (m_poll)
        m_poll->send(http::HttpResponse::empty(204));
}

void LongPollingTransport::poll(const http::Responder& responder) {
    if (m_aborted) {
        responder.send(http::HttpResponse::empty(404));
        return;
    }
    // A newer poll replaces one still waiting; the older one returns empty and is not retried.
    if (m_poll)
        answerPoll(200);
    m_absence.reset();
    m_poll = responder;
    // The first poll of a connection only confirms the transport.
    if (!m_firstPollDone) {
        m_firstPollDone = true;
        answerPoll(200);
        return;
    }
    if (!m_queue.isEmpty()) {
        answerPoll(200);
        return;
    }
    if (m_closed) {
        answerPoll(204);
        return;
    }
    // A held poll is answered empty with 200 after kPollLimit, and checked every kWatchInterval
    // for a vanished client.
    m_pollLimit = Timer(m_clock, kPollLimit, [this] { answerPoll(200); });
    m_watch = Timer(m_clock, kWatchInterval, [this] { watch(); });
}

// A 200 carries the queue, or an empty text body when there is none; other statuses carry nothing.
// The absence timer restarts after every answer unless the transport is closed.
void LongPollingTransport::answerPoll(int status) {
    if (!m_poll)
        return;
    const http::Responder responder = *m_poll;
    m_poll.reset();
    m_pollLimit.reset();
    m_watch.reset();
    http::HttpResponse response = status == 200 && !m_queue.isEmpty()
                                      ? http::HttpResponse::text(200, m_queue, "text/plain; charset=utf-8")
                                      : http::HttpResponse::empty(status);
    if (status == 200 && m_queue.isEmpty())
        response = http::HttpResponse::text(200, {}, "text/plain; charset=utf-8");
    // Records go only to a poll whose client is still there; otherwise they wait for the next.
    if (responder.send(response))
        m_queue.clear();
    if (!m_closed)
        armAbsence();
}

// When the held poll's client is gone, the poll is dropped and the absence timer starts; otherwise
// the next check is scheduled.
void LongPollingTransport::watch() {
    if (m_poll && !m_poll->isOpen()) {
        m_poll.reset();
        m_pollLimit.reset();
        armAbsence();
        return;
    }
    if (m_poll)
        m_watch = Timer(m_clock, kWatchInterval, [this] { watch(); });
}

void LongPollingTransport::armAbsence() {
    m_absence = Timer(m_clock, kAbsenceLimit, [this] { gone(); });
}

// m_gone makes sure the listener hears of the loss once, whichever timer fires.
void LongPollingTransport::gone() {
    if (m_gone)
        return;
    m_gone = true;
    m_closed = true;
    m_listener.transportClosed();
}

// Records queued before the first poll wait, since that poll is answered empty to confirm the
// transport.
void LongPollingTransport::send(const QByteArray& records) {
    if (m_closed)
        return;
    m_queue.append(records);
    if (m_poll && m_firstPollDone)
        answerPoll(200);
}

// A held poll gets the remaining records with 200, or 204 when the queue is empty.
void LongPollingTransport::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_absence.reset();
    if (m_poll)
        answerPoll(m_queue.isEmpty() ? 204 : 200);
}

// The queue is discarded and every later poll is answered with 404.
void LongPollingTransport::abort() {
    m_closed = true;
    m_aborted = true;
    m_queue.clear();
    m_absence.reset();
    if (m_poll)
        answerPoll(404);
}

} // namespace tarnwick::devservice::hub
