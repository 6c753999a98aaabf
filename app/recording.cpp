#include "recording.h"

#include "cli/options.h"
#include "link/comport.h"
#include "link/messageboxes.h"
#include "link/trafficlog.h"
#include "texts/texts.h"

#include <QDir>
#include <QTextStream>

Recording::Recording(ComPort& port, MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_port(port), m_messages(messages) {}

Recording::~Recording() {
    m_port.setTrafficLog(nullptr);
    // While everything it may tell of is there: its last line may fail.
    m_log.reset();
    m_finishing.clear();
}

void Recording::adopt(std::unique_ptr<TrafficLog> log, const QString& path) {
    attach(std::move(log), path, true);
}

bool Recording::start(const QString& path) {
    stop();
    auto log = std::make_unique<TrafficLog>(path);
    if (!log->open(TrafficLog::Start::Recording)) {
        m_messages.show(texts::recordingFailed(QDir::toNativeSeparators(path), log->errorString()));
        return false;
    }
    attach(std::move(log), path, false);
    return true;
}

void Recording::stop() {
    if (!m_log) return;
    m_port.setTrafficLog(nullptr);
    // A slow reader still gets what waits for it, without holding up the window.
    TrafficLog* log = m_log.get();
    m_finishing.push_back(std::move(m_log));
    log->stopRecording([this, log] {
        QMetaObject::invokeMethod(
            this,
            [this, log] {
                std::erase_if(m_finishing, [log](const auto& l) { return l.get() == log; });
            },
            Qt::QueuedConnection);
    });
    emit runningChanged(false);
}

void Recording::attach(std::unique_ptr<TrafficLog> log, const QString& path, bool fromCommandLine) {
    m_path = path;
    m_fromCommandLine = fromCommandLine;
    m_log = std::move(log);
    m_log->setFailureHandler([this](const QString& reason) { failed(reason); });
    m_port.setTrafficLog(m_log.get());
    emit runningChanged(true);
}

void Recording::failed(const QString& reason) {
    QTextStream(stderr) << (m_fromCommandLine ? Options::logWriteFailed(m_path, reason)
                                              : Options::recordingWriteFailed(m_path, reason));
    // The failing write may come from deep inside the serial port: the message and the end of
    // the log wait for the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, reason, failedLog = m_log.get(), fromCommandLine = m_fromCommandLine] {
            if (!m_log || m_log.get() != failedLog) return; // stopped meanwhile
            m_port.setTrafficLog(nullptr);
            m_log.reset();
            emit runningChanged(false);
            const QString path = QDir::toNativeSeparators(m_path);
            m_messages.show(fromCommandLine ? texts::logWriteFailed(path, reason)
                                            : texts::recordingWriteFailed(path, reason));
        },
        Qt::QueuedConnection);
}
