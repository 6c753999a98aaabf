#pragma once

#include "comport.h"
#include "portmap.h"

#include <QSerialPort>
#include <QTimer>

// The comm port over QSerialPort at 9600 8N1.
class QtComPort final : public ComPort {
    Q_OBJECT
  public:
    explicit QtComPort(PortMap map, QObject* parent = nullptr);
    ~QtComPort() override;

    int setCommPort(int16_t port) override;
    int16_t commPort() const override { return m_commPort; }
    int open() override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    int output(const QString& text) override;
    int input(QString& ch) override;
    int inBufferCount(int16_t& count) override;

    QString deviceName(int16_t port) const override { return m_map.path(port); }
    QString deviceDescription(int16_t port) const override;
    QString lastFailureReason() const override { return m_failureReason; }

  private:
    void notify();
    void onError(QSerialPort::SerialPortError error);
    int classifyOpenFailure(const QString& path, QSerialPort::SerialPortError error);

    PortMap m_map;
    QSerialPort m_port;
    int16_t m_commPort = 1;
    QString m_failureReason;
    // QSerialPort does not announce bytes that arrive while a readyRead handler is still
    // running, so while one runs this timer looks for them itself.
    QTimer m_poll;
    int m_notifyDepth = 0;
};
