// Measures what a measurement costs per reading: reading a reply and counting it in its
// channel's statistics, keeping it for saving, writing it as a CSV row. Prints its figures;
// asserts nothing.
#include "measure/csvformat.h"
#include "measure/measurements.h"
#include "measure/reading.h"
#include "measure/readingstore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {
struct Sample {
    QString reply;
    QString format;
    int channel;
};

// Replies as boxes of each format send them, errors among them.
std::vector<Sample> samples() {
    return {
        {"K00+0013.345", "MUX10", 1},
        {"01+0012.34", "MUX10", 1},
        {"K01 ---.---", "MUX10", 2},
        {"-0.0021", "MUX10", 3},
        {"05  +00017.3450 mm", "MUX50", 5},
        {"01 +00012.345 mm", "MUX50", 1},
        {"05 TO  -----.---- mm", "MUX50", 5},
        {"05,+0012.3460", "Zelk", 5},
        {"E,1103", "Zelk", 5},
        {"+0001.234", "Zelk", 4},
    };
}

// Runs `work` over n readings; returns readings per second.
template <typename Work> double perSecond(qint64 n, Work work) {
    QElapsedTimer timer;
    timer.start();
    work(n);
    return double(n) / (double(timer.nsecsElapsed()) / 1e9);
}

size_t heapInUse() {
    return mallinfo2().uordblks;
}
} // namespace

int main() {
    const std::vector<Sample> replies = samples();
    const qint64 n = 2000000;
    double sink = 0; // keeps the work from being optimised away

    const double parsing = perSecond(n, [&](qint64 count) {
        for (qint64 i = 0; i < count; ++i) {
            const Sample& s = replies[std::size_t(i) % replies.size()];
            sink += readReply(s.reply, s.format).value.value_or(0);
        }
    });
    Measurements stats;
    stats.setLimits(5, {12.0, 18.0});
    const double both = perSecond(n, [&](qint64 count) {
        for (qint64 i = 0; i < count; ++i) {
            const Sample& s = replies[std::size_t(i) % replies.size()];
            Reading r = readReply(s.reply, s.format);
            r.channel = s.channel;
            sink += double(stats.add(r));
        }
    });
    std::printf("reading a reply:                        %5.2f million readings a second\n",
                parsing / 1e6);
    std::printf("reading it and counting its statistics: %5.2f million readings a second "
                "(one core)\n",
                both / 1e6);

    // Kept for saving: the store's own account, and the heap's.
    std::vector<Reading> prepared;
    for (const Sample& s : replies) {
        Reading r = readReply(s.reply, s.format);
        r.channel = s.channel;
        r.at = QDateTime::currentDateTimeUtc();
        prepared.push_back(r);
    }
    const qint64 kept = 1000000;
    const size_t heapBefore = heapInUse();
    ReadingStore store(qsizetype(1) << 30);
    const double storing = perSecond(kept, [&](qint64 count) {
        for (qint64 i = 0; i < count; ++i)
            store.add(prepared[std::size_t(i) % prepared.size()], Verdict::Inside);
    });
    const size_t heapAfter = heapInUse();
    std::printf("keeping a reading for saving:           %5.2f million readings a second; "
                "%.1f bytes a reading (store's count), %.1f bytes (heap) over %lld readings\n",
                storing / 1e6, double(store.bytesUsed()) / double(store.size()),
                double(heapAfter - heapBefore) / double(store.size()), (long long)store.size());

    const double rows = perSecond(kept, [&](qint64 count) {
        for (qint64 i = 0; i < count; ++i)
            sink += double(Csv::row(store.at(i), store.verdictAt(i)).size());
    });
    std::printf("a kept reading as a CSV row:            %5.2f million rows a second\n",
                rows / 1e6);
    if (sink == 0.5) std::printf(" "); // never
    return 0;
}
