// Reading lines and their starts (readingLine, mayBeginReadingLine), as an exchange tells the
// lines a box streams from a reply: every start of a reading line can still become one, and a
// text that cannot never does, whatever follows it.
//
// Input: a line and what follows it, in Windows-1252, apart at the first LF.
#include "commands/readingline.h"
#include "fuzz/fuzzinput.h"
#include "link/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const QByteArray input = in.rest();
    const qsizetype split = input.indexOf('\n');
    const QString line = fromCp1252(split < 0 ? input : input.left(split));
    const QString more = split < 0 ? QString() : fromCp1252(input.mid(split + 1));

    const std::optional<ReadingLine> reading = readingLine(line);
    if (reading) {
        FUZZ_CHECK(reading->unitBegin <= reading->unitEnd && reading->unitEnd <= line.size());
        for (qsizetype i = reading->unitBegin; i < reading->unitEnd; ++i)
            FUZZ_CHECK(line[i].isLetter());
    }
    // A reading line is its own start, and so is each of its beginnings (checked on lines of
    // a length a box sends, for the check takes the square of it).
    if (reading && line.size() <= 400)
        for (qsizetype n = 0; n <= line.size(); ++n)
            FUZZ_CHECK(mayBeginReadingLine(QStringView(line).left(n)));
    // What cannot become a reading line stays none as more comes.
    if (!mayBeginReadingLine(line)) {
        FUZZ_CHECK(!reading);
        FUZZ_CHECK(!readingLine(line + more));
        FUZZ_CHECK(!mayBeginReadingLine(line + more));
    }
    return 0;
}
