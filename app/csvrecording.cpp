#include "csvrecording.h"

#include "link/linewriter.h"
#include "link/messageboxes.h"
#include "measure/csvrecorder.h"
#include "measure/linesink.h"
#include "texts/texts.h"

#include <QDir>
#include <QFileInfo>

class CsvRecording::Sink final : public LineSink {
  public:
    explicit Sink(LineWriter& writer) : m_writer(writer) {}
    bool writeLine(const QByteArray& line) override { return m_writer.write(line); }
    QString errorString() const override { return m_writer.errorString(); }

  private:
    LineWriter& m_writer;
};

CsvRecording::CsvRecording(MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_messages(messages) {}

CsvRecording::~CsvRecording() {
    // While everything it may tell of is there: its last rows may fail.
    m_recorder.reset();
    m_sink.reset();
    m_writer.reset();
    m_finishing.clear();
}

bool CsvRecording::start(const QString& path) {
    stop();
    const QFileInfo before(path);
    // A pipe or a terminal is a new reader each time: it gets the header too.
    const bool fresh = !before.exists() || !before.isFile() || before.size() == 0;
    auto writer = std::make_unique<LineWriter>();
    auto sink = std::make_unique<Sink>(*writer);
    auto recorder = std::make_unique<CsvRecorder>(*sink);
    const QString shown = QDir::toNativeSeparators(path);
    if (!writer->open(path) || (fresh && !recorder->writeHeader())) {
        const QString reason = writer->errorString();
        writer->discard();
        m_messages.show(texts::csvRecordingFailed(shown, reason));
        return false;
    }
    writer->setFailureHandler([this](const QString& reason) { failed(reason); });
    m_path = path;
    m_writer = std::move(writer);
    m_sink = std::move(sink);
    m_recorder = std::move(recorder);
    emit runningChanged(true);
    return true;
}

void CsvRecording::stop() {
    if (!m_writer) return;
    m_recorder.reset();
    m_sink.reset();
    // A slow reader still gets what waits for it, without holding up the window.
    LineWriter* writer = m_writer.get();
    writer->setFailureHandler({});
    m_finishing.push_back(std::move(m_writer));
    writer->finish([this, writer] {
        QMetaObject::invokeMethod(
            this,
            [this, writer] {
                std::erase_if(m_finishing, [writer](const auto& w) { return w.get() == writer; });
            },
            Qt::QueuedConnection);
    });
    emit runningChanged(false);
}

void CsvRecording::record(const Reading& reading, Verdict verdict) {
    if (m_recorder) m_recorder->record(reading, verdict);
}

void CsvRecording::failed(const QString& reason) {
    QMetaObject::invokeMethod(
        this,
        [this, reason, failedWriter = m_writer.get()] {
            if (!m_writer || m_writer.get() != failedWriter) return; // stopped meanwhile
            m_recorder.reset();
            m_sink.reset();
            m_writer.reset();
            emit runningChanged(false);
            m_messages.show(
                texts::csvRecordingWriteFailed(QDir::toNativeSeparators(m_path), reason));
        },
        Qt::QueuedConnection);
}
