// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the hub's record reader and hands every invocation to a room hub
// as the connection would: whatever the payloads hold, validation must reject or apply them
// without crashing, and the room state must stay within its own rules.
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/logging/Logger.h"
#include "foundation/query/QueryCache.h"
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"
#include "foundation/storage/SecureStorage.h"
#include "room/hub/RoomHub.h"
#include "room/session/RoomSessionStore.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tarnwick;

namespace {

const QString kRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01");

void check(bool condition) {
    if (!condition)
        std::abort();
}

/// One room window's worth of parts; the hub never connects, the events come from the input.
struct Room {
    Room() {
        // Malformed events are logged; the fuzzer needs no lines.
        logging::setSink([](const LogRecord&) {});
        translator.setLanguage(Language::En);
        store.enterRoom(
            JoinResponse{QStringLiteral("token"), 4'102'444'800'000, kRoom, QStringLiteral("Room"),
                         RoomIdentity{QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962"),
                                      QStringLiteral("Me"), JoinMode::Guest, std::nullopt, false}},
            0);
    }

    TimerScheduler scheduler;
    SystemClock clock;
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    // Nothing listens there; the hub is never started, so nothing is sent.
    HttpClient http{
        HttpClientConfig{QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), std::chrono::milliseconds(15000)},
        tokens, scheduler, translator};
    QueryCache queries{scheduler, clock};
    RoomSessionStore store{clock};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Room room;
    // A fresh hub per input, so one input's state cannot hide another's fault.
    RoomHub hub(RoomHubContext{
        .session = room.store,
        .http = room.http,
        .queries = room.queries,
        .scheduler = room.scheduler,
        .clock = room.clock,
        .translator = room.translator,
        .apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")),
    });
    tarnwick::signalr::RecordReader reader(1 << 16);
    reader.append(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    tarnwick::signalr::MessageReader messages;
    while (const auto record = reader.nextView()) {
        const auto message = messages.read(*record);
        if (!message)
            continue;
        if (const auto* call = std::get_if<tarnwick::signalr::BasicInvocation<tarnwick::JsonNode>>(&*message))
            hub.handleEvent(call->target, call->arguments);
        // The list the model shows is the list the hub holds, whatever came in.
        const int shown = hub.participantModel()->rowCount();
        check(shown == (hub.participants() ? hub.participants()->size() : 0));
    }
    hub.teardown();
    return 0;
}
