// SPDX-License-Identifier: MIT
#include "room/records/Avatars.h"

#include <cstdint>
#include <cstdlib>

namespace tarnwick {

const std::array<QStringView, kAvatarCount>& avatarTable() {
    // The joined ones are single emoji: the parts are held together by U+200D.
    static constexpr std::array<QStringView, kAvatarCount> table{
        u"\U0001F464",
        u"\U0001F3AD",
        u"\U0001F98A",
        u"\U0001F43B",
        u"\U0001F981",
        u"\U0001F43C",
        u"\U0001F98B",
        u"\U0001F31F",
        u"\U0001F338",
        u"\U0001F497",
        u"\u2764\uFE0F\u200D\U0001FA79",
        u"\u2B50",
        u"\U0001F451",
        u"\U0001F430",
        u"\U0001F47E",
        u"\U0001F48D",
        u"\U0001F48E",
        u"\u2620\uFE0F",
        u"\U0001F3B5",
        u"\U0001F439",
        u"\u2615",
        u"\U0001F375",
        u"\U0001F431",
        u"\U0001F436",
        u"\U0001F469",
        u"\U0001F469\U0001F3FD",
        u"\U0001F471\u200D\u2640\uFE0F",
        u"\U0001F9D5",
        u"\U0001F9D5\U0001F3FD",
        u"\U0001F469\u200D\U0001F9B0",
        u"\U0001F467",
        u"\U0001F475",
        u"\U0001F466",
        u"\U0001F468",
        u"\U0001F468\U0001F3FD",
        u"\U0001F471\u200D\u2642\uFE0F",
        u"\U0001F9D4",
        u"\U0001F474",
        u"\U0001F468\u200D\U0001F9B2",
        u"\U0001F473\u200D\u2642\uFE0F",
        u"\U0001F977",
        u"\U0001F60E",
        u"\U0001F913",
        u"\U0001F608",
    };
    return table;
}

int avatarIndex(qint64 index) {
    const qint64 remainder = index % kAvatarCount;
    return static_cast<int>(remainder < 0 ? remainder + kAvatarCount : remainder);
}

QString avatarEmoji(qint64 index) {
    return avatarTable()[static_cast<std::size_t>(avatarIndex(index))].toString();
}

int avatarIndexForId(QStringView participantId) {
    // Unsigned arithmetic wraps by definition; the result is read back as the signed value.
    std::uint32_t h = 0;
    for (const QChar unit : participantId)
        h = h * 31U + unit.unicode();
    const auto signedHash = static_cast<std::int32_t>(h);
    // Widened first: the magnitude of the most negative value does not fit in 32 bits.
    return static_cast<int>(std::llabs(static_cast<qint64>(signedHash)) % kAvatarCount);
}

} // namespace tarnwick
