// SPDX-License-Identifier: MIT
#include "Floors.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <vector>

#ifdef TARNWICK_BENCH_SIMDJSON
#include <simdjson.h>
#endif

namespace tarnwick::bench {
namespace {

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

#ifdef TARNWICK_BENCH_SIMDJSON
QJsonValue toQt(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        QJsonObject object;
        for (const simdjson::dom::key_value_pair field : simdjson::dom::object(element)) {
            object.insert(QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size())),
                          toQt(field.value));
        }
        return object;
    }
    case element_type::ARRAY: {
        QJsonArray array;
        for (const simdjson::dom::element item : simdjson::dom::array(element))
            array.append(toQt(item));
        return array;
    }
    case element_type::STRING: {
        const std::string_view text = element.get_string().value_unsafe();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case element_type::INT64:
        return static_cast<double>(element.get_int64().value_unsafe());
    case element_type::UINT64:
        return static_cast<double>(element.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return element.get_double().value_unsafe();
    case element_type::BOOL:
        return element.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    }
    return {};
}
#endif

} // namespace

ParseFloors measureParseFloors(const QList<QByteArray>& records, int rounds) {
    ParseFloors floors;
    floors.qt = medianNsPerRecord(records.size(), rounds, [&] {
        qsizetype objects = 0;
        for (const QByteArray& record : records)
            objects += QJsonDocument::fromJson(record).isObject() ? 1 : 0;
        return objects;
    });
#ifdef TARNWICK_BENCH_SIMDJSON
    // The parser reads a little past the end: the reader's buffer would keep that room.
    std::vector<simdjson::padded_string> padded;
    for (const QByteArray& record : records)
        padded.emplace_back(record.constData(), static_cast<std::size_t>(record.size()));
    simdjson::dom::parser parser;
    floors.simdjson = medianNsPerRecord(records.size(), rounds, [&] {
        qsizetype objects = 0;
        for (const simdjson::padded_string& record : padded)
            objects += parser.parse(record).is_object() ? 1 : 0;
        return objects;
    });
    floors.simdjsonToQt = medianNsPerRecord(records.size(), rounds, [&] {
        qsizetype objects = 0;
        for (const simdjson::padded_string& record : padded) {
            simdjson::dom::element root;
            if (parser.parse(record).get(root) == simdjson::SUCCESS)
                objects += toQt(root).isObject() ? 1 : 0;
        }
        return objects;
    });
#endif
    return floors;
}

} // namespace tarnwick::bench
