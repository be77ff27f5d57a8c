// SPDX-License-Identifier: MIT
#include "devservice/domain/ServiceError.h"

#include <QHash>

namespace tarnwick::devservice {

// Maps each error code the client knows to its HTTP status, and builds ServiceError values from
// that one table so that of() pairs a code with the status given here. The table is a
// function-local static, so it is filled once on the first call and shared by every later call.
// Validation errors carry per-field problems, and the single-field form wraps one problem as a
// one-entry map under that field.
int statusForCode(const QString& code) {
    static const QHash<QString, int> statuses = [] {
        QHash<QString, int> table;
        // put inserts each listed code under one status; if a code were listed twice, the later
        // insert would replace the earlier status.
        const auto put = [&table](int status, std::initializer_list<const char*> codes) {
            for (const char* c : codes)
                table.insert(QString::fromLatin1(c), status);
        };
        put(400, {"VALIDATION_FAILED", "BAD_REQUEST", "INVALID_CURRENT_PASSWORD"});
        put(401, {"INVALID_CREDENTIALS", "TOKEN_EXPIRED", "ROOM_SESSION_REQUIRED", "SESSION_ENDED"});
        put(403, {"GUESTS_NOT_ALLOWED", "ROOM_LOCKED", "ROOM_ON_HOLD", "BANNED", "ENTRY_REJECTED",
                  "NOT_IN_ROOM", "WRONG_ROOM", "MUTED", "PRIVATE_MESSAGES_NOT_ALLOWED", "RANK_TOO_LOW",
                  "STAFF_CANNOT_BE_MODERATED", "GUEST_NOT_ALLOWED", "ROOT_ONLY", "RANK_TOO_HIGH",
                  "MIC_NOT_ALLOWED", "HAND_RAISE_REQUIRED", "CAMERA_NOT_ALLOWED", "GHOST_MODE_SILENT",
                  "FORBIDDEN"});
        put(404,
            {"ROOM_NOT_FOUND", "ZONE_NOT_FOUND", "PARTICIPANT_NOT_FOUND", "BAN_NOT_FOUND", "KNOCK_NOT_FOUND",
             "ACCOUNT_NOT_FOUND", "RECIPIENT_NOT_IN_ROOM", "NOT_FOUND", "MESSAGE_NOT_FOUND", "VOTE_NOT_FOUND",
             "SNAPSHOT_NOT_FOUND", "IMAGE_NOT_FOUND", "COUNTRY_BLOCK_NOT_FOUND"});
        put(405, {"METHOD_NOT_ALLOWED"});
        put(409, {"NAME_RESERVED", "ROOM_FULL", "USERNAME_TAKEN", "RANK_SLOTS_FULL", "SPEAKERS_FULL",
                  "CAMERAS_FULL", "ENTRY_PENDING", "NOT_ONLINE", "COUNTRY_ALREADY_BLOCKED", "VOTE_FINISHED",
                  "ALREADY_VOTED"});
        put(413, {"PAYLOAD_TOO_LARGE"});
        put(414, {"URI_TOO_LONG"});
        put(422, {"NO_DEVICE_ID", "NO_ADDRESS"});
        put(429, {"RATE_LIMITED"});
        put(431, {"HEADERS_TOO_LARGE"});
        put(500, {"INTERNAL_ERROR"});
        put(501, {"NOT_IMPLEMENTED"});
        put(503, {"VOICE_UNAVAILABLE"});
        put(505, {"HTTP_VERSION_NOT_SUPPORTED"});
        return table;
    }();
    // Any code not inserted above gets 400. EMAIL_TAKEN is one such code, which UserService avoids
    // by building that error with 409 itself.
    return statuses.value(code, 400);
}

ServiceError ServiceError::of(const QString& code) {
    return ServiceError{code, statusForCode(code), {}};
}

ServiceError ServiceError::invalid(FieldErrors fields) {
    // This uses a fixed 400 rather than the table, which lists VALIDATION_FAILED under 400 as
    // well.
    return ServiceError{QStringLiteral("VALIDATION_FAILED"), 400, std::move(fields)};
}

ServiceError ServiceError::invalid(const QString& field, const QString& problem) {
    return invalid(FieldErrors{{field, {problem}}});
}

} // namespace tarnwick::devservice
