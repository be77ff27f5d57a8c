// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/hub/HubConnection.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <memory>
#include <optional>

namespace tarnwick::test {

/// How long a test waits for the network (never for timed behaviour, which the clock drives).
inline constexpr int kHubNetworkWaitMs = 5000;

/// The outcome of an operation once it has one, or nothing when the network gave none in time.
template <class T> std::optional<Result<T>> settled(AsyncResult<T> task, int waitMs = kHubNetworkWaitMs) {
    const auto outcome = std::make_shared<std::optional<Result<T>>>();
    task.then([outcome](Result<T> result) { *outcome = std::move(result); });
    (void)QTest::qWaitFor([&] { return outcome->has_value(); }, waitMs);
    return *outcome;
}

/// An operation whose outcome arrives later, watched without blocking.
template <class T> class Watched {
public:
    explicit Watched(AsyncResult<T> task)
        : m_outcome(std::make_shared<std::optional<Result<T>>>()) {
        task.then([outcome = m_outcome](Result<T> result) { *outcome = std::move(result); });
    }
    bool done() const { return m_outcome->has_value(); }
    const Result<T>& outcome() const { return **m_outcome; }

private:
    std::shared_ptr<std::optional<Result<T>>> m_outcome;
};

/// A connection with what it reported: states, reconnections, closes, tokens handed out.
struct HubClient {
    QNetworkAccessManager network;
    QStringList states;
    int reconnectingCount = 0;
    int reconnectedCount = 0;
    QList<std::optional<AppError>> closes;
    QList<std::optional<AppError>> losses;
    int tokensAsked = 0;
    std::unique_ptr<HubConnection> connection;

    HubClient(HubConnectionOptions options, Scheduler& scheduler) {
        auto token = std::move(options.accessToken);
        options.accessToken = [this, token] {
            ++tokensAsked;
            return token ? token() : QString();
        };
        connection = std::make_unique<HubConnection>(std::move(options), scheduler, network);
        QObject::connect(connection.get(), &HubConnection::stateChanged, connection.get(),
                         [this](HubState state) { states << hubStateName(state); });
        QObject::connect(connection.get(), &HubConnection::reconnecting, connection.get(),
                         [this](const std::optional<AppError>& error) {
                             ++reconnectingCount;
                             losses << error;
                         });
        QObject::connect(connection.get(), &HubConnection::reconnected, connection.get(),
                         [this] { ++reconnectedCount; });
        QObject::connect(connection.get(), &HubConnection::closed, connection.get(),
                         [this](const std::optional<AppError>& error) { closes << error; });
    }
    HubConnection* operator->() { return connection.get(); }
    HubState state() const { return connection->state(); }
};

/// Room hub options with a fixed token and no random spread, so the schedule is exact.
inline HubConnectionOptions hubOptions(const QUrl& url, const QString& token,
                                       QList<HubTransportType> transports = {HubTransportType::WebSockets,
                                                                             HubTransportType::LongPolling}) {
    HubConnectionOptions options = roomHubOptions(url, [token] { return token; });
    options.transports = std::move(transports);
    options.reconnectSpread = std::chrono::milliseconds(0);
    return options;
}

} // namespace tarnwick::test
