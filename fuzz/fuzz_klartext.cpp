// The plain text of a box reply (KlarText).
//
// Input: one byte choosing the data format, then the reply as UTF-8.
#include "commands/klartext.h"
#include "fuzz/fuzzinput.h"

#include <array>

namespace {
const QString kTimeOut = QStringLiteral("Time Out, Gerät fehlt");
const QString kWrongInput = QStringLiteral("Falsche Eingabe");
const QString kUnknown = QStringLiteral("Messmittel nicht bekannt");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<QString, 6> formats = {
        QStringLiteral("Zelk"), QStringLiteral("MUX10"), QStringLiteral("MUX50"), QString(),
        QStringLiteral("zelk"), QStringLiteral("MUX"),
    };
    FuzzInput in(data, size);
    const QString format = formats[in.byte() % formats.size()];
    const QString reply = in.restUtf8();
    const QString plain = KlarText(reply, format);

    if (format == QLatin1String("Zelk")) {
        // Only the three error codes, exactly as the box sends them, are spelt out.
        if (plain != reply) {
            FUZZ_CHECK((reply == "E,1101" && plain == kWrongInput) ||
                       (reply == "E,1103" && plain == kUnknown) ||
                       (reply == "E,1104" && plain == kTimeOut));
        }
        FUZZ_CHECK(KlarText(reply + " ", format) == reply + " ");
    } else if (format == QLatin1String("MUX10") || format == QLatin1String("MUX50")) {
        // A time-out marker stands at a fixed place: what follows it changes nothing.
        FUZZ_CHECK(plain == reply || plain == kTimeOut);
        const auto spelt = [&](const QString& r) { return KlarText(r, format) != r; };
        const qsizetype markerEnd = format == QLatin1String("MUX10") ? 3 : 5;
        if (spelt(reply)) FUZZ_CHECK(reply.size() >= markerEnd);
        if (reply.size() >= markerEnd) FUZZ_CHECK(spelt(reply + "0,00") == spelt(reply));
    } else {
        FUZZ_CHECK(plain.isEmpty()); // no format known yet
    }
    return 0;
}
