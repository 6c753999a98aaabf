// How the traffic log shows the bytes of the line (TrafficLog::visible).
//
// Input: the first byte splits the rest into two batches, as two reads of the line.
#include "fuzz/fuzzinput.h"
#include "link/codepage.h"
#include "link/trafficlog.h"

namespace {
// Reads a log line's bytes back: <CR>, <LF> and <XX> tags, and text in Windows-1252. Returns
// false when the line holds anything else.
bool readBack(const QString& shown, QByteArray& bytes) {
    for (qsizetype i = 0; i < shown.size();) {
        if (shown[i] != '<') {
            bytes += toCp1252(shown[i]);
            ++i;
            continue;
        }
        const QString tag = shown.mid(i, 4);
        if (tag == "<CR>" || tag == "<LF>") {
            bytes += tag == "<CR>" ? '\r' : '\n';
        } else {
            bool hex = false;
            const int value = tag.mid(1, 2).toInt(&hex, 16);
            if (!hex || tag.size() != 4 || tag[3] != '>' ||
                tag.mid(1, 2) != tag.mid(1, 2).toUpper())
                return false;
            bytes += char(value);
        }
        i += 4;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const size_t split = in.byte();
    const QByteArray first = in.bytes(split);
    const QByteArray second = in.rest();
    const QByteArray all = first + second;
    const QString shown = TrafficLog::visible(all);

    // One line of printable text: no control character, so no line break of its own.
    for (QChar c : shown)
        FUZZ_CHECK(c.category() != QChar::Other_Control);
    // The bytes come back from it exactly.
    QByteArray back;
    FUZZ_CHECK(readBack(shown, back));
    FUZZ_CHECK(back == all);
    // Byte by byte: two batches show as the whole.
    FUZZ_CHECK(TrafficLog::visible(first) + TrafficLog::visible(second) == shown);
    return 0;
}
