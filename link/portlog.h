#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class TrafficLog;

// The traffic log as a port feeds it, the same for every kind of port: which log, if any, and
// the port's open line, so that a log the user starts while the port is open begins by saying
// so. The port hands over the line's bytes; the log must outlive its use.
class PortLog {
  public:
    explicit PortLog(TrafficLog* log = nullptr) : m_log(log) {}

    TrafficLog* log() const { return m_log; }
    // Whether the bytes go anywhere: a log, and a port that is open.
    bool logging() const { return m_log && m_open; }
    // From now on to log, or to no log for nullptr; an open port tells the new log that it
    // was open before. False when log is the one already in use.
    bool switchTo(TrafficLog* log);

    void opened(int port, const QString& device);
    void closed();
    void lineFailed();
    void sent(const QByteArray& bytes);
    void received(const QByteArray& bytes);

  private:
    struct Open {
        int port;
        QString device;
    };
    TrafficLog* m_log;
    std::optional<Open> m_open;
};
