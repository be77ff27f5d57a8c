// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/i18n/Language.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace tarnwick {

/// The time a timeline entry arrived, as the classic line shows it: the hour without a leading
/// zero, two-digit minute and second, on the 12-hour clock of en-US, or of Arabic written with
/// Latin digits. ICU's patterns for those locales, so the text matches what a browser shows.
class ArrivalTimeFormat {
public:
    enum class Fields {
        Seconds, ///< the chat's arrival times
        Minutes, ///< hour and two-digit minute as the language writes them (the profile card)
    };
    /// `timeZone`: an IANA zone id; empty for the system's own.
    explicit ArrivalTimeFormat(Language language, const QByteArray& timeZone = {},
                               Fields fields = Fields::Seconds);
    ~ArrivalTimeFormat();
    ArrivalTimeFormat(const ArrivalTimeFormat&) = delete;
    ArrivalTimeFormat& operator=(const ArrivalTimeFormat&) = delete;

    /// Milliseconds since the epoch, as text; empty if ICU could not format it.
    QString format(qint64 epochMs) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> d;
};

} // namespace tarnwick
