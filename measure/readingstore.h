#pragma once

#include "measure/channelstats.h"

#include <QtGlobal>
#include <deque>
#include <string>
#include <vector>

struct Reading;

// Every reading of a measurement with its verdict, kept for saving them all at the end, in
// little space: a reading costs 32 bytes and its texts as UTF-8 (about 50 bytes for a reply
// like "05  +00017.3450 mm"). The store stays within its bytes: beyond them it gives up its
// oldest readings, a few thousand at a time, and counts them.
class ReadingStore {
  public:
    // An hour at the line's limit (about 80 readings a second) takes some 15 MiB.
    static constexpr qsizetype kDefaultMaxBytes = qsizetype(64) << 20;

    explicit ReadingStore(qsizetype maxBytes = kDefaultMaxBytes);

    void add(const Reading& reading, Verdict verdict);
    void clear();

    qsizetype size() const { return m_size; }
    Reading at(qsizetype i) const;
    Verdict verdictAt(qsizetype i) const;
    // Readings given up, the oldest first, to stay within the bytes.
    qint64 dropped() const { return m_dropped; }
    // What the kept readings take, reserved room included.
    qsizetype bytesUsed() const;

  private:
    struct Entry {
        qint64 msecs; // since the epoch, UTC
        double value; // no value: the verdict is Error
        quint32 offset;
        quint32 replyBytes;
        quint8 unitBytes;
        quint8 errorBytes;
        quint8 channel;
        Verdict verdict;
    };
    static constexpr std::size_t kPerChunk = 4096;
    struct Chunk {
        std::vector<Entry> entries;
        std::string texts; // each entry's reply, unit and error, one after the other
    };
    const Entry& entry(qsizetype i, const Chunk** chunk) const;
    static qsizetype bytesOf(const Chunk& chunk);

    qsizetype m_maxBytes;
    std::deque<Chunk> m_chunks;
    qsizetype m_size = 0;
    qint64 m_dropped = 0;
    qsizetype m_bytesBeforeLast = 0; // of every chunk but the last, which still grows
};
