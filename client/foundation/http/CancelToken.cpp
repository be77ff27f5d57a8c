// SPDX-License-Identifier: MIT
#include "foundation/http/CancelToken.h"

namespace tarnwick {

void CancelState::cancel() {
    // The guard makes cancel idempotent: the canceled signal fires at most once per shared state.
    if (m_canceled)
        return;
    m_canceled = true;
    emit canceled();
}

QMetaObject::Connection CancelToken::whenCanceled(const QObject* context,
                                                  std::function<void()> onCancel) const {
    // Connecting with a context object means Qt drops the connection when context is destroyed.
    return QObject::connect(m_state.get(), &CancelState::canceled, context, std::move(onCancel));
}

} // namespace tarnwick
