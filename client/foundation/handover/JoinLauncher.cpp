// SPDX-License-Identifier: MIT
#include "foundation/handover/JoinLauncher.h"

#include "foundation/context/WindowContext.h"

namespace tarnwick {
namespace {

const QString& targetEvent() {
    static const QString event = eventName(WindowKind::Join, u"target");
    return event;
}

} // namespace

QJsonObject JoinTarget::toJson() const {
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
}

JoinTargetSlot::JoinTargetSlot(WindowService& windows)
    : m_windows(windows) {
}

void JoinTargetSlot::remember(JoinTarget target) {
    m_target = std::move(target);
    if (m_ready.active())
        return;
    // Listening starts before the first join window can exist, so its ready message is not lost.
    m_ready = m_windows.listen(eventName(WindowKind::Join, u"ready"), [this](const QJsonObject&) {
        if (m_target)
            m_windows.emitTo(labelFor({WindowKind::Join, {}}), targetEvent(), m_target->toJson());
    });
}

void openJoin(WindowContext& context, const JoinTarget& room) {
    WindowService& windows = context.windows();
    if (windows.focusIfOpen(labelFor({WindowKind::Room, room.id})))
        return;
    context.joinTarget().remember(room);
    const WindowAddress join{WindowKind::Join, {}};
    const QString title =
        context.translator().translate(u"join.loginTitle", {{QStringLiteral("room"), room.title}});
    const auto opened = windows.openOrFocus(labelFor(join), WindowOptions::forWindow(join, title));
    if (!opened) {
        context.toasts().error(ToastQueue::defaultErrorTitle(), opened.error());
        return;
    }
    // A running join window asked for its target long ago: tell it about the new room.
    if (*opened == OpenOutcome::Focused)
        windows.emitTo(labelFor(join), targetEvent(), room.toJson());
}

} // namespace tarnwick
