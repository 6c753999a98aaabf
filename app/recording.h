#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class ComPort;
class MessageBoxes;
class TrafficLog;

// The traffic log that runs now, if any: the one --log asked for, or one the user starts and
// stops from the receive display's menu. It goes to the serial port while it runs; a write that
// fails is told once, and the log stops.
class Recording : public QObject {
    Q_OBJECT
  public:
    Recording(ComPort& port, MessageBoxes& messages, QObject* parent = nullptr);
    ~Recording() override;

    // Takes over a log that is open already (--log).
    void adopt(std::unique_ptr<TrafficLog> log, const QString& path);
    // Opens a log at path, appending; false, after a message, when it cannot be.
    bool start(const QString& path);
    void stop();
    bool running() const { return m_log != nullptr; }

  signals:
    void runningChanged(bool running);

  private:
    void attach(std::unique_ptr<TrafficLog> log, const QString& path, bool fromCommandLine);
    // Called from inside the log's failed write: the log is ended later, once that is over.
    void failed(const QString& reason);

    ComPort& m_port;
    MessageBoxes& m_messages;
    std::unique_ptr<TrafficLog> m_log;
    // Stopped, their last lines still on the way to a slow reader.
    std::vector<std::unique_ptr<TrafficLog>> m_finishing;
    QString m_path;
    bool m_fromCommandLine = false; // --log, not the menu
};
