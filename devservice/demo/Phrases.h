// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace tarnwick::devservice::demo {

/// What the demo's members say, in Arabic and in English.
const QStringList& chatLines();
/// Names of people who drop in.
const QStringList& visitorNames();
/// Questions put to the vote, each followed by its options.
const QList<QStringList>& voteQuestions();
/// Captions for the pictures members post.
const QStringList& pictureCaptions();
/// What the demo's staff announce to the room.
const QStringList& announcements();

} // namespace tarnwick::devservice::demo
