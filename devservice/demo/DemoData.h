// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUuid>

namespace tarnwick::devservice {
struct ServiceCore;
class Membership;
class Random;
} // namespace tarnwick::devservice

namespace tarnwick::devservice::demo {

/// Ids of demo rooms that tests and the README refer to; they stay the same on every run so the
/// client's favourites survive a restart of the service.
namespace rooms {
inline const QUuid sales{QStringLiteral("01a0c9a2-ad82-793b-bb11-deabc7252f6a")};
inline const QUuid riyadh{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01")};
inline const QUuid cairo{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e02")};
inline const QUuid gate{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e03")};
inline const QUuid membersOnly{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e04")};
inline const QUuid held{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e05")};
inline const QUuid full{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e06")};
inline const QUuid noGuests{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e07")};
inline const QUuid handRaise{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e08")};
inline const QUuid quiet{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e09")};
inline const QUuid english{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e0a")};
inline const QUuid poetry{QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e0b")};
} // namespace rooms

/// Fills the directory with the demo zones and rooms, their accounts and the people who sit in
/// them from the start. `origin` is the service's own address, for zone pictures given in full.
void seed(ServiceCore& core, Membership& membership, Random& random, const QString& origin);

} // namespace tarnwick::devservice::demo
