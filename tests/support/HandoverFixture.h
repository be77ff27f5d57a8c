// SPDX-License-Identifier: MIT
#pragma once

#include "FakeWindowSystem.h"
#include "ManualScheduler.h"
#include "foundation/handover/WindowPage.h"
#include "foundation/room/RoomRecords.h"
#include "foundation/window/WindowService.h"
#include "foundation/window/WindowTable.h"

namespace tarnwick::test {

/// The room and the session every hand-over test passes between windows.
inline const QString kRoom = QStringLiteral("0c6f8a52-4b1e-4c1a-9d2e-3f4a5b6c7d8e");
inline const QString kOtherRoom = QStringLiteral("7e1d2c3b-4a59-4687-8a9b-0c1d2e3f4a5b");

/// A join answer for `roomId`, expiring long after any test ends.
inline JoinResponse joinAnswer(const QString& roomId = kRoom) {
    return JoinResponse{
        .sessionToken = QStringLiteral("room-token"),
        .expiresAt = 1'900'000'000'000,
        .roomId = roomId,
        .roomTitle = QStringLiteral("Lobby"),
        .identity = {QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962"), QStringLiteral("Sam"),
                     JoinMode::Member, AccountRank::Admin, false},
    };
}

/// The same session as a room window lends it to the windows it owns.
inline SessionHandoff handoff(std::optional<qint64> expiresAt, const QString& roomId = kRoom) {
    return SessionHandoff{
        .roomId = roomId,
        .roomName = QStringLiteral("Lobby"),
        .meId = QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962"),
        .meName = QStringLiteral("Sam"),
        .mode = JoinMode::Member,
        .rank = AccountRank::Admin,
        .avatarIndex = 4,
        .sessionToken = QStringLiteral("room-token"),
        .expiresAt = expiresAt,
    };
}

/// One window's page with its own service, on a shared fake window system and a manual clock;
/// it asks for its session at once.
struct PageUnderTest {
    PageUnderTest(FakeWindowSystem& system, ManualScheduler& time, const WindowAddress& address)
        : windows(labelFor(address), &system)
        , page(windows, time, time, routeFor(address)) {
        page.start();
    }
    WindowService windows;
    WindowPage page;
};

} // namespace tarnwick::test
