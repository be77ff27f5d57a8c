// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QUrl>

namespace tarnwick::bench {

/// What both sides are fed and how.
struct RoomBenchPlan {
    quint32 seed = 20261214;
    QString roomId;
    QStringList pictureIds;
    int people = 40;
    int lines = 10000;       ///< mixed lines in all
    int latencyLines = 1000; ///< the first of them, arriving at `rate`
    double rate = 20;        ///< lines per second while the latency is measured
    int scrollStep = 400;    ///< pixels per frame, end to start
    int smileyLines = 2000;  ///< smiley-heavy lines shown after a clear, for the layout cost
    int jumps = 60;          ///< client: jumps to random smiley lines
    int batch = 40;          ///< page: rows laid out together

    QStringList toArguments() const;
    static RoomBenchPlan fromArguments(const QStringList& arguments);
};

/// The client's side, in this process: the program's main window and a room window against the
/// service at `origin`, joined as a guest to the plan's room, fed the plan's records through the
/// hub's own path (record reader, message reader, RoomHub::handleEvent). Prints "progress …"
/// lines, then "result {json}" with every figure, and returns the exit code.
int runClient(int argc, char* argv[], const QUrl& origin, const RoomBenchPlan& plan);

} // namespace tarnwick::bench
