#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// ser2net serving one serial device on 127.0.0.1, on a free port, as a child process: with a
// Telnet accepter that speaks RFC 2217, or a raw TCP one. The device starts at `settings` in
// ser2net's spelling ("115200n81"), so that a test sees what the client changes.
class Ser2NetProcess {
  public:
    enum class Accepter { Rfc2217, Raw };

    // Where ser2net is installed; empty when it is not.
    static QString program();

    Ser2NetProcess(const QString& device, Accepter accepter,
                   const QString& settings = QStringLiteral("115200n81"));
    ~Ser2NetProcess();
    Ser2NetProcess(const Ser2NetProcess&) = delete;
    Ser2NetProcess& operator=(const Ser2NetProcess&) = delete;

    // Whether it listens; if not, error() says why.
    bool started() const { return m_listening; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // rfc2217://127.0.0.1:PORT or socket://127.0.0.1:PORT, as the accepter speaks.
    QString address() const;
    // Ends it, as a server that is shut down: its connections close.
    void stop();

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
    Accepter m_accepter;
    quint16 m_port = 0;
    bool m_listening = false;
    QString m_error;
};
