// SPDX-License-Identifier: MIT
#include "devservice/api/Endpoints.h"
#include "devservice/core/Time.h"
#include "devservice/domain/JsonCheck.h"
#include "devservice/domain/ManagementService.h"

namespace tarnwick::devservice::api {

namespace {

// An optional time in the query; present but unreadable is a refusal.
std::optional<QDateTime> timeParam(const http::HttpRequest& request, const QString& key,
                                   FieldErrors& errors) {
    // An absent or empty value means no bound and records no error. A value parseIsoTime rejects
    // records an error under the key and still returns the empty optional. For example,
    // from=yesterday adds "Must be an ISO 8601 time with an offset".
    const QString text = request.queryValue(key);
    if (text.isEmpty())
        return std::nullopt;
    const auto time = parseIsoTime(text);
    if (!time)
        errors[key].append(QStringLiteral("Must be an ISO 8601 time with an offset"));
    return time;
}

// Unlike the directory's numberParam, the minimum is fixed at 1, and a bad value returns the
// fallback instead of nullopt. The caller must therefore check errors before trusting the number.
int numberParam(const http::HttpRequest& request, const QString& key, int fallback, int max,
                FieldErrors& errors) {
    if (!request.query.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    if (!ok || value < 1 || value > max) {
        errors[key].append(QStringLiteral("Must be a whole number between 1 and %1").arg(max));
        return fallback;
    }
    return value;
}

} // namespace

void installManagement(RestApi& api, Membership& membership, ManagementService& management) {
    const QString base = QStringLiteral("/rooms/{roomId}");

    api.add(
        "GET", base + QStringLiteral("/overview"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            TW_TRY(overview, management.overview(*caller));
            return ApiReply::ok(*overview);
        },
        Wrap::Wrapped);
    api.add("GET", base + QStringLiteral("/snapshots"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(list, management.snapshots(*caller));
        return ApiReply::ok(*list);
    });
    // The label must be 1 to 100 characters. A null description becomes an empty QString, so the
    // service cannot tell a null description from "".
    api.add("POST", base + QStringLiteral("/snapshots"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        TW_TRY(body, call.body());
        JsonCheck check(*body);
        const QString label = check.string(QStringLiteral("label"), {.min = 1, .max = 100});
        const QString description =
            check.nullableString(QStringLiteral("description"), {.min = 0, .max = 500}).value_or(QString());
        if (!check.ok())
            return std::unexpected(check.error());
        TW_TRY(snapshot, management.createSnapshot(*caller, label, description));
        return ApiReply::created(*snapshot);
    });
    api.add("POST", base + QStringLiteral("/snapshots/{snapshotId}/restore"),
            [&](const ApiCall& call) -> ApiResult {
                TW_TRY(caller, roomCaller(call, membership));
                TW_TRY(snapshotId,
                       call.id(QStringLiteral("snapshotId"), QStringLiteral("SNAPSHOT_NOT_FOUND")));
                TW_CHECK(management.restore(*caller, *snapshotId));
                return ApiReply::noContent();
            });
    api.add(
        "GET", base + QStringLiteral("/audit"),
        [&](const ApiCall& call) -> ApiResult {
            TW_TRY(caller, roomCaller(call, membership));
            const http::HttpRequest& request = call.request();
            FieldErrors errors;
            AuditLog::Filter filter;
            // An absent action becomes an empty string after trimming, which is what filter.action
            // holds when no action is asked for.
            filter.action = request.queryValue(QStringLiteral("action")).trimmed();
            // The actor is parsed only when present. If parseId fails, actorId stays empty and
            // "Must be a UUID" is recorded.
            if (const QString actor = request.queryValue(QStringLiteral("actorId")); !actor.isEmpty()) {
                filter.actorId = parseId(actor);
                if (!filter.actorId)
                    errors[QStringLiteral("actorId")].append(QStringLiteral("Must be a UUID"));
            }
            // from and to are checked one at a time. Whether from comes before to is not checked
            // here.
            filter.from = timeParam(request, QStringLiteral("from"), errors);
            filter.to = timeParam(request, QStringLiteral("to"), errors);
            // page is 1 to 100000 with default 1, and size is 1 to 100 with default 20. For
            // example, size=500 records an error and would fall back to 20, but the check below
            // refuses first.
            const int page = numberParam(request, QStringLiteral("page"), 1, 100000, errors);
            const int size = numberParam(request, QStringLiteral("size"), 20, 100, errors);
            // Every query problem, including actorId and the times, is collected before this
            // single refusal.
            if (!errors.isEmpty())
                return std::unexpected(ServiceError::invalid(errors));
            TW_TRY(entries, management.audit(*caller, filter, page, size));
            return ApiReply::ok(*entries);
        },
        Wrap::Wrapped);
    api.add("GET", base + QStringLiteral("/moderators/reports"), [&](const ApiCall& call) -> ApiResult {
        TW_TRY(caller, roomCaller(call, membership));
        FieldErrors errors;
        const auto from = timeParam(call.request(), QStringLiteral("from"), errors);
        const auto to = timeParam(call.request(), QStringLiteral("to"), errors);
        if (!errors.isEmpty())
            return std::unexpected(ServiceError::invalid(errors));
        // Both bounds may be empty optionals when the query gives neither.
        TW_TRY(reports, management.moderatorReports(*caller, from, to));
        return ApiReply::ok(*reports);
    });
}

} // namespace tarnwick::devservice::api
