// SPDX-License-Identifier: MIT
#include "room/timeline/ScrollFollow.h"

#include <utility>

namespace tarnwick {

// For example, 39.5 pixels below still counts as the bottom, while exactly 40 does not.
void ScrollFollow::scrolled(qreal below) {
    set(below < kSlack);
}

void ScrollFollow::tabSelected() {
    set(true);
}

void ScrollFollow::set(bool atBottom) {
    if (std::exchange(m_atBottom, atBottom) != atBottom)
        emit atBottomChanged();
}

} // namespace tarnwick
