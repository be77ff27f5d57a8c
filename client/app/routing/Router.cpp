// SPDX-License-Identifier: MIT
#include "app/routing/Router.h"

#include "foundation/context/WindowContext.h"

#include <QQmlEngine>

namespace tarnwick {

Router::Router(QString initialPath, SessionStatus account, QObject* parent)
    : QObject(parent)
    , m_account(account) {
    // The initial path goes through the guards like any navigation, so history starts with the
    // path that settle lands on after its redirects.
    settle(std::move(initialPath), false, {});
}

Router* Router::create(QQmlEngine* engine, QJSEngine*) {
    WindowContext& context = WindowContext::of(engine);
    // Owned by the engine: one per window, gone with it.
    AccountSession& account = context.account();
    auto* router = new Router(context.route(), account.status());
    connect(&account, &AccountSession::statusChanged, router, &Router::setAccountStatus);
    return router;
}

void Router::navigate(const QString& path, bool replace) {
    settle(path, replace, {});
}

void Router::back() {
    if (m_history.size() < 2)
        return;
    // Drops the current entry, then takes the previous one, because settle appends it again: [/,
    // /rooms, /chat] becomes [/], then settle makes it [/, /rooms]. With fewer than two entries
    // there is nowhere to go back to.
    m_history.removeLast();
    const QString previous = m_history.takeLast();
    settle(previous, false, {});
}

void Router::setAccountStatus(SessionStatus state) {
    // std::exchange returns the old status, so the route is re-checked only on a real change,
    // replacing the history entry and keeping `from`.
    if (std::exchange(m_account, state) != state)
        settle(m_match.path, true, m_from);
}

void Router::setActiveRoomId(std::optional<QString> roomId) {
    // The same re-check for the active room, comparing the old id with the one just stored.
    if (std::exchange(m_activeRoomId, std::move(roomId)) != m_activeRoomId)
        settle(m_match.path, true, m_from);
}

void Router::settle(QString path, bool replace, QString from) {
    // A redirect never leads back into a guard that redirects again, but stay safe against cycles.
    for (int hops = 0; hops < 8; ++hops) {
        RouteMatch match = matchRoute(path);
        const GuardDecision decision = decideGuard(match, m_account, m_activeRoomId);
        if (decision.kind == GuardDecision::Kind::Redirect) {
            path = decision.redirectTo;
            // A later hop keeps the `from` of an earlier one unless its guard supplies its own;
            // signed out, "/settings" goes to "/auth/login" with from "/settings".
            if (!decision.from.isEmpty())
                from = decision.from;
            continue;
        }
        m_match = std::move(match);
        m_splash = decision.kind == GuardDecision::Kind::Splash;
        m_from = from;
        // Replace overwrites the last history entry, but an empty history still gets its first
        // entry appended.
        if (replace && !m_history.isEmpty())
            m_history.last() = m_match.path;
        else
            m_history << m_match.path;
        emit changed();
        return;
    }
}

} // namespace tarnwick
