#pragma once

#include "link/linewriter.h"
#include "measure/linesink.h"

#include <QSaveFile>
#include <QString>
#include <memory>

// Lines for a file as the traffic log writes them: appended, each whole, never waiting for a
// reader (link/linewriter.h).
class WriterSink final : public LineSink {
  public:
    bool open(const QString& path) { return m_writer.open(path); }
    bool writeLine(const QByteArray& line) override { return m_writer.write(line); }
    QString errorString() const override { return m_writer.errorString(); }

  private:
    LineWriter m_writer;
};

// A report written once, whole or not at all, when the check ends. A file (or where there is
// none yet) is written beside its place and takes its place only once complete, so that a
// failure leaves the old report as it was; a pipe or a terminal takes it as the traffic log
// takes a line. It is opened when the check starts, so that a place that takes no report is
// known before anything is tested.
class ReportFile {
  public:
    bool open(const QString& path);
    bool write(const QByteArray& bytes);
    QString errorString() const { return m_error; }

  private:
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<LineWriter> m_writer;
    QString m_error;
};
