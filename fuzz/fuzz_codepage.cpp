// The conversion between the line's Windows-1252 bytes and the program's text (toCp1252,
// fromCp1252).
//
// Input: read both as bytes from the line and as UTF-16 text to be sent.
#include "fuzz/fuzzinput.h"
#include "link/codepage.h"

#include <QSet>
#include <cstring>

namespace {
// Every character a byte from the line can become.
const QSet<char16_t>& readable() {
    static const QSet<char16_t> set = [] {
        QSet<char16_t> s;
        for (int b = 0; b < 256; ++b)
            s.insert(fromCp1252(QByteArray(1, char(b))).at(0).unicode());
        return s;
    }();
    return set;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QByteArray bytes = in.rest();

    // Bytes from the line: one character each, and back to the same bytes.
    const QString received = fromCp1252(bytes);
    FUZZ_CHECK(received.size() == bytes.size());
    FUZZ_CHECK(toCp1252(received) == bytes);

    // Text to send: one byte each; what the code page holds comes back, the rest becomes "?".
    QString text(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(QChar));
    const QByteArray sent = toCp1252(text);
    FUZZ_CHECK(sent.size() == text.size());
    const QString back = fromCp1252(sent);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (readable().contains(text[i].unicode()))
            FUZZ_CHECK(back[i] == text[i]);
        else
            FUZZ_CHECK(sent[i] == '?');
    }
    return 0;
}
