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

    // Creates the file or appends to it, and writes the start line. Never waits for a reader
    // (a named pipe without one fails). False, with errorString(), when the file cannot be
    // opened or written.
    bool open();
    QString errorString() const { return m_error; }
    // Told once when a write fails (a full disk, say); the log then stops.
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

    QString m_path;
    Now m_now;
    QFile m_file;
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
