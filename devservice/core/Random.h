// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>
#include <optional>

namespace tarnwick::devservice {

/// The service's one source of chance: ids, demo choices and scripted timing. With a seed every
/// run makes the same choices; session tokens always come from the system's generator so that
/// a seeded run still hands out tokens nobody can guess.
class Random {
public:
    explicit Random(std::optional<quint64> seed);

    /// A random version-4 UUID.
    QUuid uuid();
    /// An unguessable bearer token (URL-safe text).
    static QString token();
    /// A whole number in [low, high].
    int between(int low, int high);
    /// True with the given probability (0 to 1).
    bool chance(double probability);
    /// A delay in milliseconds in [low, high].
    qint64 millis(qint64 low, qint64 high);

private:
    QRandomGenerator m_generator;
};

} // namespace tarnwick::devservice
