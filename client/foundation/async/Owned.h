// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QObject>
#include <utility>

namespace tarnwick {

/// The one way an object starts a coroutine it does not await itself: the coroutine runs on, but
/// its outcome reaches `then` only while `owner` lives, so no continuation ever touches an object
/// that is gone. What the coroutine awaits must belong to the same window as the owner.
template <class T, class Then> void startOwned(QObject* owner, QCoro::Task<T> task, Then&& then) {
    QCoro::connect(std::move(task), owner, std::forward<Then>(then));
}

/// The same for a coroutine whose outcome nobody needs.
template <class T> void startOwned(QObject* owner, QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>)
        QCoro::connect(std::move(task), owner, [] {});
    else
        QCoro::connect(std::move(task), owner, [](const T&) {});
}

} // namespace tarnwick
