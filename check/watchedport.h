#pragma once

#include "link/comport.h"

#include <QHash>

// The check's port as the box logic uses it, which keeps what opening each port came to: a
// port that could not be opened is the bench's trouble, not the box's.
class WatchedPort final : public ComPort {
  public:
    explicit WatchedPort(ComPort& port) : m_port(port) {
        connect(&port, &ComPort::onComm, this, &ComPort::onComm);
    }

    // What the last open() of the port returned; 0 when it opened or was not opened.
    int lastOpenError(int16_t port) const { return m_lastOpen.value(port); }

    int setCommPort(int16_t port) override { return m_port.setCommPort(port); }
    int16_t commPort() const override { return m_port.commPort(); }
    int open() override {
        const int error = m_port.open();
        m_lastOpen.insert(m_port.commPort(), error);
        return error;
    }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    int output(const QString& text) override { return m_port.output(text); }
    int input(QString& ch) override { return m_port.input(ch); }
    int inBufferCount(int16_t& count) override { return m_port.inBufferCount(count); }
    QString lastFailureReason() const override { return m_port.lastFailureReason(); }
    void setTrafficLog(TrafficLog* log) override { m_port.setTrafficLog(log); }
    QString lastFailureDetail() const override { return m_port.lastFailureDetail(); }

  private:
    ComPort& m_port;
    QHash<int16_t, int> m_lastOpen;
};
