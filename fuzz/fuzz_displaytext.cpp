// The receive display's text against a small model of its rules: lines end with CR; appending
// adds the text as it is; a reply line adds the text and a CR, then trims; a trim drops the
// oldest line, through its CR, when more line ends are held than are to be kept, and at most
// one line per call; a trim after a batch drops the oldest lines until no more line ends are
// held than are to be kept; clearing empties it. While the model stays within the hard bounds the
// two texts are equal; beyond them the implementation keeps the newest part of the model's text, as
// much of it as the bounds allow.
//
// Input: one byte choosing the bounds (odd: the real ones; even: small ones from the next two
// bytes), then operations, each a byte whose value modulo 7 picks it:
//   0 append a piece, 1 append a piece repeated (count byte), 2 reply line with a piece,
//   3 trim, 4 clear, 5 set the number of lines to keep (byte - 4), 6 trim after a batch.
// A piece is a length byte and that many bytes; a byte below 0x40 is a CR, one below 0x50 a
// LF, any other the Latin-1 character of that value.
#include "commands/displaytext.h"
#include "fuzz/fuzzinput.h"
#include "texts/chars.h"

#include <string>

namespace {

// The rules written out plainly, with no line count kept and no bounds.
struct Model {
    std::u16string text;

    size_t lineEnds() const {
        size_t count = 0;
        for (char16_t c : text)
            if (c == CR.unicode()) ++count;
        return count;
    }
    void trim(int keep) {
        const size_t count = lineEnds();
        if (keep >= 0 && count <= size_t(keep)) return;
        const size_t first = text.find(CR.unicode());
        if (first != std::u16string::npos) text.erase(0, first + 1);
    }
    void trimAll(int keep) { text.erase(0, text.size() - keptSize(keep)); }
    // The size of the newest part of the text that holds `keep` line ends (all of it if fewer).
    size_t keptSize(int keep) const {
        size_t surplus = lineEnds() - std::min(lineEnds(), size_t(std::max(keep, 0)));
        size_t pos = 0;
        for (; surplus > 0; --surplus)
            pos = text.find(CR.unicode(), pos) + 1;
        return text.size() - pos;
    }
};

QString piece(FuzzInput& in) {
    const QByteArray raw = in.bytes(in.byte());
    QString out;
    out.reserve(raw.size());
    for (char b : raw) {
        const auto u = static_cast<unsigned char>(b);
        out.append(u < 0x40 ? CR : u < 0x50 ? LF : QChar(u));
    }
    return out;
}

std::u16string toModel(const QString& s) {
    return s.toStdU16String();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t bounds = in.byte();
    const bool real = bounds & 1;
    const int lineSlack = real ? DisplayText::kLineSlack : in.byte() % 16;
    const qsizetype maxChars = real ? DisplayText::kMaxChars : 1 + in.byte() * 4;

    DisplayText display(lineSlack, maxChars);
    Model model;
    int keep = 11;

    // After anything that trims: equal within the bounds, else the newest part of the model.
    const auto checkTrimmed = [&] {
        const QString& text = display.text();
        FUZZ_CHECK(display.lineEnds() == int(text.count(CR)));
        const size_t lineEnds = model.lineEnds();
        const bool within = lineEnds <= size_t(std::max(keep, 0) + lineSlack) &&
                            model.text.size() <= size_t(maxChars);
        if (within) {
            FUZZ_CHECK(toModel(text) == model.text);
            return;
        }
        const std::u16string got = toModel(text);
        FUZZ_CHECK(got.size() <= model.text.size());
        FUZZ_CHECK(model.text.compare(model.text.size() - got.size(), got.size(), got) == 0);
        FUZZ_CHECK(display.lineEnds() <= std::max(keep, 0) + lineSlack);
        FUZZ_CHECK(text.size() <= maxChars);
        FUZZ_CHECK(got.size() >= std::min(model.keptSize(keep), size_t(maxChars)));
        model.text = got;
    };

    while (!in.atEnd()) {
        switch (in.byte() % 7) {
        case 0: {
            const QString p = piece(in);
            display.append(p);
            model.text += toModel(p);
            FUZZ_CHECK(toModel(display.text()) == model.text); // appending never cuts
            break;
        }
        case 1: {
            const QString p = piece(in).repeated(1 + in.byte());
            display.append(p);
            model.text += toModel(p);
            FUZZ_CHECK(toModel(display.text()) == model.text);
            break;
        }
        case 2: {
            const QString p = piece(in);
            display.appendLine(p, keep);
            model.text += toModel(p) + CR.unicode();
            model.trim(keep);
            checkTrimmed();
            break;
        }
        case 3: {
            const QString before = display.text();
            const bool changed = display.trim(keep);
            model.trim(keep);
            checkTrimmed();
            FUZZ_CHECK(changed == (display.text() != before));
            break;
        }
        case 4:
            display.clear();
            model.text.clear();
            FUZZ_CHECK(display.text().isEmpty() && display.lineEnds() == 0);
            break;
        case 5:
            keep = int(in.byte()) - 4;
            break;
        case 6: {
            const QString before = display.text();
            const bool changed = display.trimAll(keep);
            model.trimAll(keep);
            checkTrimmed();
            FUZZ_CHECK(display.lineEnds() <= std::max(keep, 0));
            FUZZ_CHECK(changed == (display.text() != before));
            break;
        }
        }
    }
    return 0;
}
