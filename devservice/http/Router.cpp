// SPDX-License-Identifier: MIT
#include "devservice/http/Router.h"

namespace tarnwick::devservice::http {

// Only one leading and one trailing slash are stripped. "/" and "" give no segments, and "/a//b"
// gives "a", "", "b".
QStringList Router::split(const QString& path) {
    QString trimmed = path;
    if (trimmed.startsWith(u'/'))
        trimmed.remove(0, 1);
    if (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.isEmpty() ? QStringList{} : trimmed.split(u'/');
}

// Segment counts must be equal. A {name} part matches any non-empty segment, and values are
// recorded only when params is given.
bool Router::fits(const QStringList& pattern, const QStringList& path, PathParams* params) {
    if (pattern.size() != path.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& part = pattern[i];
        if (part.startsWith(u'{') && part.endsWith(u'}')) {
            if (path[i].isEmpty())
                return false;
            if (params)
                params->insert(part.mid(1, part.size() - 2), path[i]);
        } else if (part != path[i]) {
            return false;
        }
    }
    return true;
}

void Router::add(const QByteArray& method, const QString& pattern, Handler handler) {
    m_routes.push_back(Route{method, split(pattern), std::move(handler)});
}

// A route that fits the path but not the method adds its method to allowed once. Among routes with
// the right method, the one with the most literal segments wins. Because the comparison is strict,
// the earliest added route wins a tie.
Router::Match Router::match(const QByteArray& method, const QString& path) const {
    Match result;
    const QStringList segments = split(path);
    // Literal segments win over parameters, so `/rooms/{roomId}/knocks` never shadows a fixed path.
    const Route* best = nullptr;
    int bestLiterals = -1;
    PathParams bestParams;
    for (const Route& route : m_routes) {
        if (!fits(route.segments, segments, nullptr))
            continue;
        if (route.method != method) {
            if (!result.allowed.contains(route.method))
                result.allowed.append(route.method);
            continue;
        }
        int literals = 0;
        for (const QString& part : route.segments)
            literals += part.startsWith(u'{') ? 0 : 1;
        if (literals > bestLiterals) {
            best = &route;
            bestLiterals = literals;
        }
    }
    if (best) {
        result.outcome = Outcome::Found;
        result.handler = &best->handler;
        // Parameters are read only for the winner, by fitting it a second time.
        fits(best->segments, segments, &bestParams);
        result.params = std::move(bestParams);
        result.allowed.clear();
        return result;
    }
    // No route fits at all gives NotFound; routes that fit under other methods give
    // MethodNotAllowed with their methods.
    result.outcome = result.allowed.isEmpty() ? Outcome::NotFound : Outcome::MethodNotAllowed;
    return result;
}

} // namespace tarnwick::devservice::http
