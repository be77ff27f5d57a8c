// SPDX-License-Identifier: MIT
#pragma once

#include "ServiceFixture.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/query/QueryCache.h"
#include "foundation/storage/SecureStorage.h"
#include "room/hub/RoomHub.h"
#include "room/session/RoomSessionStore.h"

#include <QAbstractItemModelTester>
#include <algorithm>

namespace tarnwick::test {

/// The service's clock, read as the client reads time.
class ServiceTime final : public Clock {
public:
    // Keeps only a reference, so the fixture's clock must outlive this object and every Window
    // built on it.
    explicit ServiceTime(const devservice::Clock& clock)
        : m_clock(clock) {}
    std::chrono::milliseconds now() const override {
        // Converts the service clock's QDateTime to milliseconds since the Unix epoch, so client
        // code reads the same instant the service does, and advancing the service clock advances
        // this one too.
        return std::chrono::milliseconds(m_clock.now().toMSecsSinceEpoch());
    }

private:
    const devservice::Clock& m_clock;
};

/// One room window's parts: its session store, HTTP client, query cache and hub, for one join.
struct Window {
    // Must stay declared before store and cache: members are initialised in declaration order, and
    // both are built from it.
    ServiceTime time;
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    HttpClient http;
    RoomSessionStore store{time};
    QueryCache cache;
    // Built in the constructor body rather than the initialiser list, so the hub is created only
    // after the store has entered the room.
    std::unique_ptr<RoomHub> hub;
    // Declared after hub, so it is destroyed before the hub whose model it watches.
    std::unique_ptr<QAbstractItemModelTester> tester;

    Window(devservice::test::ServiceFixture& f, const QJsonObject& joined)
        : time(f.clock)
        , http(HttpClientConfig{QUrl(f.base() + QStringLiteral("/api/v1")), std::chrono::milliseconds(15000)},
               tokens, f.clock, translator)
        , cache(f.clock, time) {
        translator.setLanguage(Language::En);
        // Enters the room from the service's join reply before the hub exists; the dereference
        // expects the reply to decode.
        store.enterRoom(*JoinResponse::decode(joined), 5);
        hub = std::make_unique<RoomHub>(RoomHubContext{
            .session = store,
            .http = http,
            .queries = cache,
            .scheduler = f.clock,
            .clock = time,
            .translator = translator,
            .apiBaseUrl = QUrl(f.base() + QStringLiteral("/api/v1")),
            .transports = {HubTransportType::WebSockets},
        });
        // Checks the participant model against the item-model rules for the window's whole life,
        // failing the running Qt test on any breach.
        tester = std::make_unique<QAbstractItemModelTester>(
            hub->participantModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Lets a test write window->call() straight on the hub.
    RoomHub* operator->() { return hub.get(); }

    // False both when the hub has no participant list yet and when the list lacks the id.
    bool lists(const QString& id) const {
        if (!hub->participants())
            return false;
        return std::ranges::any_of(*hub->participants(), [&](const Participant& p) { return p.id == id; });
    }
    // Looks up the entry whose id equals the session's own id; null when the hub has no list or
    // the list lacks it.
    const Participant* me() const {
        for (const Participant& p : hub->participants().value_or(QList<Participant>()))
            if (p.id == store.meId())
                return &p;
        return nullptr;
    }
};

} // namespace tarnwick::test
