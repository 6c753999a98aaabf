#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>

// The traffic log: every byte the serial port sends and receives, in order, appended to a file
// one line per write and per batch read, with the local time to the millisecond:
//   2026-12-13 14:02:11.407 tx I<CR>
//   2026-12-13 14:02:11.431 rx MUX-8 V3.2<CR><LF>
// Control characters and '<' show as <XX>, CR and LF as <CR> and <LF>; the other bytes as the
// UTF-8 of their Windows-1252 characters. Lines that begin with "--" tell what happened to the
// port: opened (written before its first bytes, so that probing leaves no trace), closed, its
// line broken. Each line goes to the file in one write as soon as it is known, so a crash loses
// nothing.
class TrafficLog {
  public:
    using Now = std::function<QDateTime()>;
    using FailureHandler = std::function<void(const QString& reason)>;

    explicit TrafficLog(const QString& path, Now now = &QDateTime::currentDateTime);
    ~TrafficLog();
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // Creates the file or appends to it, and writes the start line: a file, a named pipe with
    // a reader, a pipe, a terminal, anything that takes writes. Never waits for a reader (a
    // named pipe without one fails). False, with errorString(), when it cannot be opened or
    // written; a file it created is then removed again.
    bool open();
    QString errorString() const { return m_error; }
    // Told once, with the system's reason, when a write fails (a full disk, say); the log then
    // stops. A line is written whole or not at all: in a file, what a failing write got
    // through is taken back.
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

    void portOpened(int port, const QString& device);
    void portClosed();
    void lineFailed();
    void sent(const QByteArray& bytes);
    void received(const QByteArray& bytes);

    // The bytes as a line of the log shows them.
    static QString visible(const QByteArray& bytes);

  private:
    void showPort();
    void write(const QDateTime& at, const QString& text);

    // Writes the line in as many writes as it takes; false, with errno, when one fails.
    bool writeWhole(const QByteArray& line);
    void closeFile();

    QString m_path;
    Now m_now;
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_fd = -1;
    bool m_seekable = false; // a file, whose end a failed write can be cut back to
#endif
    QString m_error;
    QString m_writeError;
    FailureHandler m_onFailure;
    bool m_failed = false;
    struct Opened {
        QDateTime at;
        int port;
        QString device;
        bool shown = false;
    };
    std::optional<Opened> m_port;
};
