// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <coroutine>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tarnwick::test {

/// Stands in for the service behind queries and mutations: records each call, answers from a
/// script, and while `hold` is set keeps the answers back until `release`.
class ScriptedFetch {
public:
    /// Answers of the coming calls, in order; once used up, call n answers {"call": n}.
    std::deque<Result<QJsonValue>> script;
    bool hold = false;

    /// The label of every call so far, in order.
    const QStringList& calls() const { return m_calls; }
    /// The variables each write was sent with.
    const QList<QJsonValue>& variables() const { return m_variables; }

    /// A read that records `label` for each call.
    std::function<AsyncResult<QJsonValue>()> fetcher(QString label) {
        return [this, label]() -> AsyncResult<QJsonValue> {
            co_return co_await answer(label);
        };
    }
    /// A write that records `label` and its variables for each call.
    std::function<AsyncResult<QJsonValue>(QJsonValue)> action(QString label) {
        return [this, label](QJsonValue variables) -> AsyncResult<QJsonValue> {
            m_variables.append(variables);
            co_return co_await answer(label);
        };
    }

    /// Lets every held call answer.
    void release() {
        const auto waiting = std::exchange(m_waiting, {});
        for (const std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

    static AppError error(ErrorKind kind) {
        return AppError::make(kind, QStringLiteral("failed: ") + kindName(kind));
    }
    static Result<QJsonValue> failure(ErrorKind kind) { return std::unexpected(error(kind)); }

private:
    struct Held {
        ScriptedFetch& fetch;
        bool await_ready() const noexcept { return !fetch.hold; }
        void await_suspend(std::coroutine_handle<> handle) { fetch.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    AsyncResult<QJsonValue> answer(QString label) {
        m_calls.append(label);
        Result<QJsonValue> result = QJsonObject{{QStringLiteral("call"), m_calls.size()}};
        if (!script.empty()) {
            result = std::move(script.front());
            script.pop_front();
        }
        co_await Held{*this};
        co_return result;
    }

    QStringList m_calls;
    QList<QJsonValue> m_variables;
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace tarnwick::test
