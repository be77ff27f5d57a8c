// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "foundation/query/QueryKey.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

namespace tarnwick {

class QueryCache;

/// Sends one change to the service, given the change's variables.
using MutationAction = std::function<AsyncResult<QJsonValue>(QJsonValue variables)>;

struct MutationOptions {
    QueryKey key{}; ///< names the change in logs
    MutationAction action{};
    /// Prefixes of the queries that the change makes stale; invalidated after a success.
    std::vector<QueryKey> invalidates{};
};

/// A change request of a view-model. Each run is sent once (writes are never retried); a
/// failure is logged and kept in `error`.
class Mutation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Mutations are made by view-models")
    /// At least one run is waiting for its answer.
    Q_PROPERTY(bool isPending READ isPending NOTIFY changed)
    /// The last run's failure; read only when `hasError`.
    Q_PROPERTY(tarnwick::AppError error READ errorValue NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)

public:
    Mutation(QueryCache& cache, MutationOptions options, QObject* parent = nullptr);

    /// Sends the change. The answer or the error is also announced by `succeeded` or `failed`.
    [[nodiscard]] AsyncResult<QJsonValue> run(QJsonValue variables = {});

    bool isPending() const { return m_pending > 0; }
    const std::optional<AppError>& error() const { return m_error; }
    AppError errorValue() const { return m_error.value_or(AppError{}); }
    bool hasError() const { return m_error.has_value(); }

signals:
    void changed();
    void succeeded(const QJsonValue& answer);
    void failed(const tarnwick::AppError& error);

private:
    QPointer<QueryCache> m_cache;
    MutationOptions m_options;
    int m_pending = 0;
    std::optional<AppError> m_error;
};

} // namespace tarnwick
