#pragma once

#include "link/linewriter.h"
#include "link/wholefile.h"
#include "measure/linesink.h"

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
// none yet) is written beside its place and takes its place only once complete, keeping the
// old report's owner and permissions, so that a failure leaves the old report as it was (see
// WholeFile); a pipe or a terminal takes it as the traffic log takes a line. It is opened when
// the check starts, so that a place that takes no report is known before anything is tested.
// Links are followed as writablePath() allows.
class ReportFile {
  public:
    bool open(const QString& path);
    bool write(const QByteArray& bytes);
    QString errorString() const { return m_error; }

  private:
    std::unique_ptr<WholeFile> m_file;
    std::unique_ptr<LineWriter> m_writer;
    QString m_error;
};
