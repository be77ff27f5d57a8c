// SPDX-License-Identifier: MIT
#include "foundation/query/Mutation.h"

#include "foundation/query/QueryCache.h"
#include "foundation/query/QueryLog.h"

namespace tarnwick {

Mutation::Mutation(QueryCache& cache, MutationOptions options, QObject* parent)
    : QObject(parent)
    , m_cache(&cache)
    , m_options(std::move(options)) {
}

AsyncResult<QJsonValue> Mutation::run(QJsonValue variables) {
    // The view may go away while the change is in flight: the frame keeps its own copies.
    const QPointer<Mutation> self(this);
    // The copies are taken before the await, because m_options is gone if the Mutation is
    // destroyed before the answer arrives.
    const MutationAction action = m_options.action;
    const QueryKey key = m_options.key;
    const std::vector<QueryKey> invalidates = m_options.invalidates;
    // A counter, not a flag, so overlapping runs keep isPending true until the last one answers; a
    // new run also clears the previous error.
    ++m_pending;
    m_error.reset();
    emit changed();

    Result<QJsonValue> result = co_await action(std::move(variables));
    // The failure is logged even if the Mutation is gone by now.
    if (!result)
        logQueryFailure(QStringLiteral("Mutation failed"), key, result.error());
    // When the Mutation was destroyed, the awaiter still gets the result, but no state changes and
    // no signals are sent.
    if (!self)
        co_return result;

    --m_pending;
    if (result) {
        for (const QueryKey& prefix : invalidates) {
            // The cache is held by a QPointer; if it has been destroyed, invalidation is skipped.
            if (m_cache)
                m_cache->invalidate(prefix);
        }
        // changed comes before succeeded or failed, so their handlers already see the updated
        // isPending and error.
        emit changed();
        emit succeeded(*result);
    } else {
        m_error = result.error();
        emit changed();
        emit failed(result.error());
    }
    co_return result;
}

} // namespace tarnwick
