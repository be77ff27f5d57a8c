// SPDX-License-Identifier: MIT
#include "foundation/window/MessageTable.h"

#include "foundation/json/JsonReader.h"
#include "foundation/room/RoomRecords.h"

#include <QHash>
#include <array>
#include <functional>

namespace tarnwick {
namespace {

using Check = std::function<void(const JsonReader&)>;

// This order is both what managementSections hands out and the set that section() accepts, so
// adding a name widens both.
constexpr std::array<QStringView, 7> kSections{u"overview", u"backup",   u"accounts", u"settings",
                                               u"banned",   u"auditLog", u"reports"};

QStringList sectionNames() {
    QStringList names;
    for (const QStringView section : kSections)
        names << section.toString();
    return names;
}

// Several windows use this as their ready check: the payload needs a non-empty text `label`.
void label(const JsonReader& r) {
    r.text(u"label", {.minLength = 1});
}

// Only the payload itself must be an object; none of its fields are checked.
void anyObject(const JsonReader& r) {
    r.expectObject();
}

void joined(const JsonReader& r) {
    const JsonReader session = r.at(u"session");
    // A session that is not an object fails here and is never decoded; an object must also be
    // accepted by JoinResponse::decode.
    if (session.expectObject()) {
        if (const auto decoded = JoinResponse::decode(session.value().toObject()); !decoded)
            session.fail(QStringLiteral("Not a join answer"));
    }
    // This check runs whether or not the session passed.
    r.integer(u"avatarIndex", {.min = 0});
}

// The whole payload is decoded as a hand-over, so hand-over fields sit at the top level, and other
// keys beside them are checked by the other checks combined in all().
void handoff(const JsonReader& r) {
    if (const auto decoded = SessionHandoff::decode(r.value().toObject()); !decoded)
        r.fail(QStringLiteral("Not a session hand-over"));
}

void section(const JsonReader& r) {
    // Built once, on first use.
    static const QStringList sections = sectionNames();
    r.oneOf(u"section", sections);
}

// Null passes as well as any object; the object's fields are left to the account's own decoder.
void objectOrNull(const JsonReader& field) {
    field.check(field.node().isObject() || field.node().isNull(),
                QStringLiteral("Expected an object or null"));
}

void account(const JsonReader& r) {
    objectOrNull(r.at(u"account"));
}

// This is used at the top level for me-window:apply and under `values` in me-window:session.
void personalValues(const JsonReader& r) {
    r.text(u"status", {.minLength = 1});
    r.integer(u"avatarIndex", {.min = 0});
    r.at(u"settings").expectObject();
}

void target(const JsonReader& r) {
    r.text(u"id", {.minLength = 1});
    r.text(u"name");
}

void message(const JsonReader& r) {
    r.text(u"message");
}

// Each check runs in order on the same reader and the loop never stops early, so a payload must
// satisfy all of them.
Check all(std::initializer_list<Check> checks) {
    return [list = std::vector<Check>(checks)](const JsonReader& r) {
        for (const Check& check : list)
            check(r);
    };
}

// This moves a check down to one field. For example, inside(u"values", personalValues) checks
// `values.status`, `values.avatarIndex` and `values.settings`.
Check inside(QStringView key, Check check) {
    return [key, check = std::move(check)](const JsonReader& r) {
        check(r.at(key));
    };
}

// Keys are the window kind and the event, joined by a colon. The table is built once, on the first
// call.
const QHash<QString, Check>& table() {
    static const QHash<QString, Check> checks{
        {QStringLiteral("room-window:ready"), label},
        {QStringLiteral("room-window:session"), joined},
        {QStringLiteral("join-window:ready"), anyObject},
        {QStringLiteral("join-window:target"),
         [](const JsonReader& r) {
             r.text(u"id", {.minLength = 1});
             r.text(u"title");
         }},
        {QStringLiteral("join-window:joined"), joined},
        {QStringLiteral("join-window:held"), message},
        {QStringLiteral("room-management-window:ready"), label},
        {QStringLiteral("room-management-window:session"), all({handoff, section})},
        {QStringLiteral("room-management-window:section"), section},
        {QStringLiteral("room-management-window:refresh"),
         [](const JsonReader& r) {
             // `queryKey` may be a list or null; its elements are not checked.
             const JsonReader key = r.at(u"queryKey");
             key.check(key.node().isArray() || key.node().isNull(),
                       QStringLiteral("Expected a list or null"));
         }},
        {QStringLiteral("account-window:ready"), label},
        {QStringLiteral("account-window:session"), all({handoff, account})},
        {QStringLiteral("account-window:target"), account},
        {QStringLiteral("account-window:saved"), message},
        {QStringLiteral("me-window:ready"), label},
        {QStringLiteral("me-window:session"), all({handoff, inside(u"values", personalValues)})},
        {QStringLiteral("me-window:apply"), personalValues},
        {QStringLiteral("vote-window:ready"), label},
        // The vote request window gets no vote; the vote window requires one when it reads the reply.
        {QStringLiteral("vote-window:session"), all({handoff,
                                                     [](const JsonReader& r) {
                                                         // `vote` may be absent; when present it must be an
                                                         // object.
                                                         r.optional(u"vote", [](const JsonReader& vote) {
                                                             return vote.expectObject();
                                                         });
                                                     }})},
        {QStringLiteral("vote-window:show"), anyObject},
        {QStringLiteral("vote-window:tally"),
         [](const JsonReader& r) {
             r.text(u"roomId", {.minLength = 1});
             r.text(u"voteId", {.minLength = 1});
             r.at(u"counts").expectObject();
         }},
        {QStringLiteral("vote-window:done"),
         [](const JsonReader& r) {
             r.text(u"voteId", {.minLength = 1});
             r.boolean(u"closing");
         }},
        {QStringLiteral("vote-window:notice"),
         [](const JsonReader& r) {
             // `kind` must be exactly "success" or "error", and `description` may be missing.
             r.oneOf(u"kind", {QStringLiteral("success"), QStringLiteral("error")});
             r.text(u"title");
             r.optionalText(u"description");
         }},
        {QStringLiteral("warning-window:ready"), label},
        {QStringLiteral("warning-window:session"), all({handoff, inside(u"target", target)})},
        {QStringLiteral("warning-window:target"), target},
    };
    return checks;
}

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const QStringView> managementSections() {
    return kSections;
}

// An event missing from the table, such as a misspelt kind, answers false without looking at the
// payload.
bool fitsMessage(const QString& event, const QJsonObject& payload) {
    const auto check = table().constFind(event);
    if (check == table().constEnd())
        return false;
    // The check reports problems only through the reader, and the lambda's true is the value on
    // success, so any recorded failure leaves the result empty and answers false.
    return decodeJson(QJsonValue(payload),
                      [&](const JsonReader& r) {
                          (*check)(r);
                          return true;
                      })
        .has_value();
}

} // namespace tarnwick
