// SPDX-License-Identifier: MIT
#include "Floors.h"

#include "foundation/json/JsonNode.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <vector>

namespace tarnwick::bench {
namespace {

// Runs `pass` once untimed, then `rounds` timed times, each giving nanoseconds divided by the
// larger of the record count and what `pass` returns. The passes below return at most one per
// record, so the divisor is the record count. The median is the middle of the sorted values, the
// upper one for an even count: with 7 rounds it is index 3.
double medianNsPerRecord(qsizetype records, int rounds, const std::function<qsizetype()>& pass) {
    pass(); // warm-up
    std::vector<double> values;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const qsizetype read = pass();
        values.push_back(static_cast<double>(clock.nsecsElapsed()) /
                         static_cast<double>(std::max(read, records)));
    }
    std::ranges::sort(values);
    return values[values.size() / 2];
}

} // namespace

ParseFloors measureParseFloors(const QList<QByteArray>& records, int rounds) {
    ParseFloors floors;
    // Both passes count the records that parse to an object, so each parse's result is used.
    floors.qt = medianNsPerRecord(records.size(), rounds, [&] {
        qsizetype objects = 0;
        for (const QByteArray& record : records)
            objects += QJsonDocument::fromJson(record).isObject() ? 1 : 0;
        return objects;
    });
    JsonParser parser;
    floors.parser = medianNsPerRecord(records.size(), rounds, [&] {
        qsizetype objects = 0;
        for (const QByteArray& record : records) {
            const auto root = parser.parse(record);
            objects += root && root->isObject() ? 1 : 0;
        }
        return objects;
    });
    return floors;
}

} // namespace tarnwick::bench
