#include "readingstore.h"

#include "measure/reading.h"

#include <algorithm>
#include <limits>

ReadingStore::ReadingStore(qsizetype maxBytes) : m_maxBytes(maxBytes) {}

void ReadingStore::add(const Reading& reading, Verdict verdict) {
    if (m_chunks.empty() || m_chunks.back().entries.size() == kPerChunk) {
        if (!m_chunks.empty()) m_bytesBeforeLast += bytesOf(m_chunks.back());
        m_chunks.emplace_back();
        m_chunks.back().entries.reserve(kPerChunk);
        m_chunks.back().texts.reserve(kPerChunk * 20);
    }
    Chunk& chunk = m_chunks.back();
    const QByteArray reply = reading.reply.toUtf8();
    // A unit is a short word and an error one of the program's own texts; the cut is only a
    // guard of the field's width.
    const QByteArray unit = reading.unit.toUtf8().left(255);
    const QByteArray error = reading.error.toUtf8().left(255);
    Entry e{};
    e.msecs =
        reading.at.isValid() ? reading.at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    e.value = reading.value.value_or(0);
    e.offset = quint32(chunk.texts.size());
    e.replyBytes = quint32(reply.size());
    e.unitBytes = quint8(unit.size());
    e.errorBytes = quint8(error.size());
    e.channel = quint8(std::clamp(reading.channel, 0, 255));
    e.verdict = reading.value ? verdict : Verdict::Error;
    chunk.texts.append(reply.constData(), std::size_t(reply.size()));
    chunk.texts.append(unit.constData(), std::size_t(unit.size()));
    chunk.texts.append(error.constData(), std::size_t(error.size()));
    chunk.entries.push_back(e);
    ++m_size;
    while (m_chunks.size() > 1 && bytesUsed() > m_maxBytes) {
        const auto given = qsizetype(m_chunks.front().entries.size());
        m_bytesBeforeLast -= bytesOf(m_chunks.front());
        m_chunks.pop_front();
        m_size -= given;
        m_dropped += given;
    }
}

void ReadingStore::clear() {
    m_chunks.clear();
    m_size = 0;
    m_dropped = 0;
    m_bytesBeforeLast = 0;
}

const ReadingStore::Entry& ReadingStore::entry(qsizetype i, const Chunk** chunk) const {
    *chunk = &m_chunks[std::size_t(i) / kPerChunk];
    return (*chunk)->entries[std::size_t(i) % kPerChunk];
}

Reading ReadingStore::at(qsizetype i) const {
    const Chunk* chunk = nullptr;
    const Entry& e = entry(i, &chunk);
    const char* texts = chunk->texts.data() + e.offset;
    Reading r;
    if (e.msecs != std::numeric_limits<qint64>::min())
        r.at = QDateTime::fromMSecsSinceEpoch(e.msecs, Qt::UTC);
    r.channel = e.channel;
    r.reply = QString::fromUtf8(texts, e.replyBytes);
    r.unit = QString::fromUtf8(texts + e.replyBytes, e.unitBytes);
    r.error = QString::fromUtf8(texts + e.replyBytes + e.unitBytes, e.errorBytes);
    if (e.verdict != Verdict::Error) r.value = e.value;
    return r;
}

Verdict ReadingStore::verdictAt(qsizetype i) const {
    const Chunk* chunk = nullptr;
    return entry(i, &chunk).verdict;
}

qsizetype ReadingStore::bytesOf(const Chunk& chunk) {
    return qsizetype(sizeof(Chunk) + chunk.entries.capacity() * sizeof(Entry) +
                     chunk.texts.capacity());
}

qsizetype ReadingStore::bytesUsed() const {
    return m_chunks.empty() ? 0 : m_bytesBeforeLast + bytesOf(m_chunks.back());
}
