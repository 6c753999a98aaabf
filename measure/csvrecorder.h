#pragma once

#include "measure/channelstats.h"

#include <QString>
#include <functional>

class LineSink;
class ReadingStore;
struct Reading;

// Writes readings as CSV rows (measure/csvformat.h) to a line sink as they come, each row whole.
// When the sink fails, the recorder says so once, with the sink's reason, and writes no more.
class CsvRecorder {
  public:
    using FailureHandler = std::function<void(const QString& reason)>;

    explicit CsvRecorder(LineSink& sink) : m_sink(sink) {}

    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }
    // The start of a new file: the byte-order mark with the header row. Not for a file that
    // already holds rows, which takes more rows only.
    bool writeHeader();
    bool record(const Reading& reading, Verdict verdict);
    // Every reading the store keeps, in order.
    bool recordAll(const ReadingStore& store);
    bool failed() const { return m_failed; }

  private:
    bool write(const QByteArray& line);

    LineSink& m_sink;
    FailureHandler m_onFailure;
    bool m_failed = false;
};
