// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace tarnwick::bench {

/// What parsing alone costs per record, in ns (median of rounds): the floor under the client's path
/// with each parser.
struct ParseFloors {
    double qt = 0;                      ///< QJsonDocument::fromJson
    std::optional<double> simdjson;     ///< simdjson's DOM parser, when built with it
    std::optional<double> simdjsonToQt; ///< the same, then the QJsonValue tree the decoders read
};

ParseFloors measureParseFloors(const QList<QByteArray>& records, int rounds);

} // namespace tarnwick::bench
