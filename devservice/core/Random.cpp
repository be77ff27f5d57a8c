// SPDX-License-Identifier: MIT
#include "devservice/core/Random.h"

#include <array>

namespace tarnwick::devservice {

// A seed is folded to 32 bits by xoring its high half into its low half, so seeds 0 and
// 0x100000001 both become 0; without a seed each run starts from the system generator.
Random::Random(std::optional<quint64> seed)
    : m_generator(seed ? QRandomGenerator(static_cast<quint32>(*seed ^ (*seed >> 32)))
                       : QRandomGenerator(QRandomGenerator::system()->generate())) {
}

// All 128 bits come from the seeded generator, so a seeded run repeats its ids.
QUuid Random::uuid() {
    std::array<quint32, 4> words{};
    m_generator.fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes);
}

// Static and always drawn from the system generator; 32 bytes become 43 characters of base64url
// with no padding.
QString Random::token() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// bounded() excludes its upper bound, hence high + 1; an empty or reversed range returns low.
int Random::between(int low, int high) {
    return low >= high ? low : static_cast<int>(m_generator.bounded(low, high + 1));
}

// generateDouble() lies in [0, 1), so 0 is never true and 1 is always true.
bool Random::chance(double probability) {
    return m_generator.generateDouble() < probability;
}

qint64 Random::millis(qint64 low, qint64 high) {
    return low >= high ? low : m_generator.bounded(low, high + 1);
}

} // namespace tarnwick::devservice
