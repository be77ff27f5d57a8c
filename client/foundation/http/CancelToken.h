// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace tarnwick {

/// The shared state behind a CancelToken; emits once when cancelled.
class CancelState : public QObject {
    Q_OBJECT

public:
    bool isCanceled() const { return m_canceled; }
    void cancel();

signals:
    void canceled();

private:
    bool m_canceled = false;
};

/// A cancellation signal handed to an operation. Copies share one state, so the caller keeps one
/// copy to cancel and passes another along; cancelling twice does nothing more.
class CancelToken {
public:
    CancelToken()
        : m_state(std::make_shared<CancelState>()) {}

    void cancel() const { m_state->cancel(); }
    bool isCanceled() const { return m_state->isCanceled(); }
    /// Calls `onCancel` when the token is cancelled, while `context` lives.
    QMetaObject::Connection whenCanceled(const QObject* context, std::function<void()> onCancel) const;

private:
    std::shared_ptr<CancelState> m_state;
};

} // namespace tarnwick
