// Readings from replies (readReply, leadingChannel), the statistics they make by channel, and
// the readings kept. A value read is the number the reply writes, checked against a regular
// expression of the formats' lines.
//
// Input: one byte choosing the data format, two bytes choosing limits, then replies in
// Windows-1252, one a line.
#include "commands/klartext.h"
#include "fuzz/fuzzinput.h"
#include "link/codepage.h"
#include "measure/measurements.h"
#include "measure/reading.h"
#include "measure/readingstore.h"

#include <QList>
#include <QRegularExpression>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// At most this many replies an input: the work stays bounded whatever the fuzzer makes.
constexpr qsizetype kMaxReplies = 64;

bool samePrefix(const QString& reply, const QString& other) {
    return other.startsWith(reply);
}

// The number a reply writes, found the other way round from readReply: a regular expression
// of the lines the formats send, and strtod on its digits. None where the reply is no such
// line; beyond a double's range the errno strtod leaves says so.
struct Written {
    double value = 0;
    bool inRange = false;
    QString unit;
};
std::optional<Written> writtenNumber(const QString& reply) {
    static const QRegularExpression line(
        QStringLiteral("\\A *(?:K?[0-9]{2},? *)?([+-])([0-9]*)(?:[.,]([0-9]*))?(?![eE]) *"
                       "(?:(\\p{L}{1,16}) *)?\\z"));
    const QRegularExpressionMatch m = line.match(reply);
    if (!m.hasMatch() || m.capturedLength(2) + m.capturedLength(3) == 0) return std::nullopt;
    const std::string digits =
        (m.captured(1) + (m.capturedLength(2) ? m.captured(2) : "0") + "." + m.captured(3))
            .toStdString();
    Written w;
    errno = 0;
    w.value = std::strtod(digits.c_str(), nullptr);
    w.inRange = errno == 0 && std::isfinite(w.value);
    w.unit = m.captured(4);
    return w;
}

void checkReading(const QString& reply, const QString& format, const Reading& r) {
    FUZZ_CHECK(r.reply == reply);
    FUZZ_CHECK(r.ok() == r.error.isEmpty()); // a value, or an error with its text
    if (reply.isEmpty()) FUZZ_CHECK(r.error == QStringLiteral("keine Antwort"));
    // Under a format KlarText knows, the error it spells out; before one is known it says
    // nothing.
    const QString plain = KlarText(reply, format);
    const bool spelt = !plain.isEmpty() && plain != reply;
    if (spelt) FUZZ_CHECK(r.error == plain);
    // A value read is the number written in the reply, and every number a line of the formats
    // writes within a double's range is read.
    const std::optional<Written> written = writtenNumber(reply);
    if (r.ok()) {
        FUZZ_CHECK(written.has_value());
        FUZZ_CHECK(std::isfinite(*r.value));
        FUZZ_CHECK(*r.value == written->value);
        FUZZ_CHECK(std::signbit(*r.value) == std::signbit(written->value));
        FUZZ_CHECK(r.unit == written->unit);
        // What follows a reading, or blanks around it, change not its value.
        const QString more = reply + QStringLiteral(" mm");
        if (r.unit.isEmpty() &&
            (KlarText(more, format).isEmpty() || KlarText(more, format) == more))
            FUZZ_CHECK(readReply(more, format).value == r.value);
        FUZZ_CHECK(readReply(QStringLiteral("  ") + reply + QStringLiteral(" "), QString()).value ==
                   r.value);
    } else {
        FUZZ_CHECK(r.unit.isEmpty());
        if (!spelt && written) FUZZ_CHECK(!written->inRange);
    }
    const int channel = leadingChannel(reply);
    FUZZ_CHECK(channel >= 0 && channel <= 99);
    if (channel > 0) FUZZ_CHECK(samePrefix(QString::number(channel).rightJustified(2, '0'), reply));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<QString, 5> formats = {
        QStringLiteral("Zelk"), QStringLiteral("MUX10"), QStringLiteral("MUX50"), QString(),
        QStringLiteral("MUX"),
    };
    FuzzInput in(data, size);
    const QString format = formats[in.byte() % formats.size()];
    const int lowerByte = in.byte();
    const int upperByte = in.byte();
    const QList<QByteArray> lines = in.rest().split('\n');

    Limits limits; // whole numbers around the readings the seeds hold, or none
    if (lowerByte & 1) limits.lower = double(lowerByte) - 128;
    if (upperByte & 1) limits.upper = double(upperByte) - 128;

    Measurements measurements;
    for (int channel = 0; channel < Measurements::kChannels; ++channel)
        measurements.setLimits(channel, limits);
    ReadingStore store;
    QList<Reading> kept;
    std::array<qint64, Measurements::kChannels> perChannel{};
    std::array<double, Measurements::kChannels> lastValue{};
    std::array<long double, Measurements::kChannels> sum{};
    bool moderate = true; // every value small enough that sums stay exact enough
    for (qsizetype i = 0; i < lines.size() && i < kMaxReplies; ++i) {
        const QString reply = fromCp1252(lines[i]);
        Reading r = readReply(reply, format);
        checkReading(reply, format, r);
        r.channel = leadingChannel(reply);
        const Verdict verdict = measurements.add(r);
        FUZZ_CHECK((verdict == Verdict::Error) == !r.ok());
        FUZZ_CHECK((verdict == Verdict::Unjudged) == (r.ok() && !limits.any()));
        store.add(r, verdict);
        kept << r;
        ++perChannel[std::size_t(r.channel)];
        if (r.ok()) {
            lastValue[std::size_t(r.channel)] = *r.value;
            sum[std::size_t(r.channel)] += *r.value;
            moderate = moderate && std::fabs(*r.value) <= 1e15;
        }
    }

    for (int channel = 0; channel < Measurements::kChannels; ++channel) {
        const ChannelStats& s = measurements.stats(channel);
        FUZZ_CHECK(s.count() + s.errors() == perChannel[std::size_t(channel)]);
        if (limits.any()) FUZZ_CHECK(s.inside() + s.outside() == s.count());
        if (s.count() == 0) {
            FUZZ_CHECK(!s.mean() && !s.min() && !s.standardDeviation());
            continue;
        }
        FUZZ_CHECK(*s.last() == lastValue[std::size_t(channel)]);
        FUZZ_CHECK(*s.min() <= *s.max());
        FUZZ_CHECK(*s.range() == *s.max() - *s.min());
        FUZZ_CHECK(*s.min() <= *s.mean() && *s.mean() <= *s.max());
        if (!moderate) continue;
        const double scale = std::fabs(*s.min()) + std::fabs(*s.max()) + 1e-300;
        const double naive = double(sum[std::size_t(channel)] / s.count());
        FUZZ_CHECK(std::fabs(*s.mean() - naive) <= 1e-12 * scale);
        if (s.count() < 2) continue;
        const double sd = *s.standardDeviation();
        FUZZ_CHECK(sd >= 0 && sd <= *s.range() * (1 + 1e-9) + 1e-12 * scale);
        const auto cp = s.cp(limits);
        const auto cpk = s.cpk(limits);
        FUZZ_CHECK(cp.has_value() == cpk.has_value());
        if (cp) FUZZ_CHECK(*cp >= 0 && *cpk <= *cp * (1 + 1e-9) + 1e-9);
    }

    // Every reading comes back from the store as it went in.
    FUZZ_CHECK(store.size() == kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Reading back = store.at(i);
        FUZZ_CHECK(back.reply == kept[i].reply);
        FUZZ_CHECK(back.value == kept[i].value);
        FUZZ_CHECK(back.unit == kept[i].unit);
        FUZZ_CHECK(back.error == kept[i].error);
        FUZZ_CHECK(back.channel == kept[i].channel);
    }
    return 0;
}
