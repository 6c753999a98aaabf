#pragma once

#include "measure/channelstats.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class CsvRecorder;
class LineWriter;
class MessageBoxes;
struct Reading;

// Readings appended to a CSV file as they come ("Aufzeichnen in CSV"), each row whole. A new
// or empty file gets the byte-order mark and the header first; a file that holds rows already
// takes more rows only. The rows go through a LineWriter, so a reader at the other end of a
// pipe that is slow or stops never holds up the window; a write that fails is told once, as
// the traffic log's recording tells it, and the recording stops.
class CsvRecording : public QObject {
    Q_OBJECT
  public:
    explicit CsvRecording(MessageBoxes& messages, QObject* parent = nullptr);
    ~CsvRecording() override;

    // Opens path to append to; false, after a message, when it cannot be.
    bool start(const QString& path);
    void stop();
    bool running() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

    void record(const Reading& reading, Verdict verdict);

  signals:
    void runningChanged(bool running);

  private:
    class Sink;
    // Called from inside the writer: the recording ends later, from the event loop.
    void failed(const QString& reason);

    MessageBoxes& m_messages;
    std::unique_ptr<LineWriter> m_writer;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<CsvRecorder> m_recorder;
    // Stopped, their last rows still on the way to a slow reader.
    std::vector<std::unique_ptr<LineWriter>> m_finishing;
    QString m_path;
};
