// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/http/HttpRequest.h"
#include "devservice/http/Responder.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

namespace tarnwick::devservice::http {

/// Values of the `{name}` segments of a matched path.
using PathParams = QHash<QString, QString>;

/// Maps method and path patterns such as `/rooms/{roomId}/knocks/{knockId}` to handlers.
class Router {
public:
    using Handler = std::function<void(const HttpRequest&, const PathParams&, Responder)>;

    enum class Outcome { Found, NotFound, MethodNotAllowed };
    struct Match {
        Outcome outcome = Outcome::NotFound;
        const Handler* handler = nullptr;
        PathParams params;
        QByteArrayList allowed;
    };

    void add(const QByteArray& method, const QString& pattern, Handler handler);
    /// Finds the handler for a path (already stripped of any base path).
    Match match(const QByteArray& method, const QString& path) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    std::vector<Route> m_routes;

    static QStringList split(const QString& path);
    static bool fits(const QStringList& pattern, const QStringList& path, PathParams* params);
};

} // namespace tarnwick::devservice::http
