// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QCoroSignal>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

/// Tells the callers waiting on a shared run that it has settled.
class FlightBeacon : public QObject {
    Q_OBJECT

signals:
    void settled();
};

/// Wraps an asynchronous operation so that callers arriving while it runs share that one run and
/// its result. Once the run settles, either way, the next call starts a new one.
template <class T> class SingleFlight {
public:
    using Operation = std::function<AsyncResult<T>()>;

    [[nodiscard]] AsyncResult<T> run(Operation operation) {
        if (const std::shared_ptr<Flight> flight = m_current) {
            co_await qCoro(&flight->beacon, &FlightBeacon::settled);
            // A copy: QCoro moves from whatever lvalue is returned, and other waiters read it too.
            Result<T> shared = *flight->result;
            co_return shared;
        }
        const auto flight = std::make_shared<Flight>();
        m_current = flight;
        Result<T> result = co_await operation();
        flight->result = result;
        if (m_current == flight)
            m_current.reset();
        emit flight->beacon.settled();
        co_return result;
    }

    bool isRunning() const { return m_current != nullptr; }

private:
    struct Flight {
        FlightBeacon beacon;
        std::optional<Result<T>> result;
    };
    std::shared_ptr<Flight> m_current;
};

} // namespace tarnwick
