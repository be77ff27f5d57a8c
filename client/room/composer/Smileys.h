// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace tarnwick {

/// One tab of the smiley picker.
struct SmileyGroup {
    QString id;          ///< "smileys", "people", "love", "objects"
    QString labelKey;    ///< "emoji.smileys" …: the tab's tooltip
    QString icon;        ///< the tab's own smiley
    QStringList smileys; ///< 48, in picker order
};

/// The four groups, in their tab order after Recent.
std::span<const SmileyGroup> smileyGroups();

} // namespace tarnwick
