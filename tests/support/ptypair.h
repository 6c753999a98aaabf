#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A pseudo-terminal: the program opens slavePath() as its serial port; the test plays the
// far end through the master side.
class Pty {
  public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // A link to the terminal, gone with the master side: a number the system hands to the
    // next terminal can never make an unplugged port seem back.
    QString slavePath() const { return m_link; }
    void write(const QByteArray& bytes);
    // Reads what has arrived within timeoutMs.
    QByteArray read(int timeoutMs = 200);
    // Unplugs the line: closes the master side.
    void closeMaster();

  private:
    int m_master = -1;
    QString m_path;
    QTemporaryDir m_dir;
    QString m_link;
};
