// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

namespace tarnwick::bench {

/// What parsing alone costs per record, in ns (median of rounds): the floor under the client's path
/// with each parser.
struct ParseFloors {
    double parser = 0; ///< the client's JsonParser (simdjson's DOM parser, buffer kept)
    double qt = 0;     ///< QJsonDocument::fromJson, which the client read through before
};

ParseFloors measureParseFloors(const QList<QByteArray>& records, int rounds);

} // namespace tarnwick::bench
