// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the hub's record reader in pieces the input itself chooses, decodes each
// record, and checks that whatever decodes survives being written and read again unchanged.
#include "foundation/signalr/HubMessages.h"
#include "foundation/signalr/HubRecords.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void readRecord(QByteArrayView record) {
    const auto message = tarnwick::signalr::decodeMessage(record);
    if (!message)
        return;
    const QByteArray written = tarnwick::signalr::encodeMessage(*message);
    check(written.endsWith(tarnwick::signalr::kRecordSeparator));
    const auto again = tarnwick::signalr::decodeMessage(QByteArrayView(written).chopped(1));
    check(again.has_value());
    check(*again == *message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the frame size, so records arrive whole, split or several at once.
    const qsizetype frame = 1 + data[0] % 64;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    tarnwick::signalr::RecordReader reader(4096);
    for (qsizetype at = 0; at < input.size(); at += frame) {
        reader.append(input.sliced(at, std::min(frame, input.size() - at)));
        while (const auto record = reader.next())
            readRecord(*record);
        if (reader.overflowed())
            return 0;
        // Whatever waits is never more than what arrived.
        check(reader.pendingSize() <= input.size());
    }
    return 0;
}
