// The port number a text names (MakeComNum).
//
// Input: two bytes, a port number for the entries built below, then a text as UTF-8.
#include "fuzz/fuzzinput.h"
#include "link/makecomnum.h"

namespace {
bool hasAsciiDigit(const QString& s) {
    for (QChar c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int port = (in.byte() << 8 | in.byte()) % 32768;
    const QString text = in.restUtf8();
    const int16_t number = MakeComNum(text);

    FUZZ_CHECK(number >= 0); // the number starts at a digit: no sign reaches it
    if (!hasAsciiDigit(text)) FUZZ_CHECK(number == 0);
    // Whatever stands before the first digit does not count.
    FUZZ_CHECK(MakeComNum("Com " + text) == number);
    FUZZ_CHECK(MakeComNum("Box suchen &H-" + text) == number);
    // An entry names its port, whatever follows a bracket after it.
    FUZZ_CHECK(MakeComNum("Com " + QString::number(port)) == port);
    FUZZ_CHECK(MakeComNum("Com " + QString::number(port) + " (" + text) == port);
    return 0;
}
