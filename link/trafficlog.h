#pragma once

#include "link/linewriter.h"

#include <QByteArray>
#include <QDateTime>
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
// nothing; a pipe or a terminal whose reader is slow or has stopped reading never holds up the
// program (see LineWriter).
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
    // How the log begins: with the program, or as a recording the user starts while it runs.
    enum class Start { WithProgram, Recording };
    bool open(Start start = Start::WithProgram);
    // A recording the user stops: its last line, and no more. What waits for a slow reader
    // still goes out from the event loop; `done` is told once the log has let go of its file
    // (at once, mostly), and the log may be destroyed then, though not from inside `done`.
    void stopRecording(std::function<void()> done = {});
    QString errorString() const { return m_error; }
    // Told once, with the reason, when a write fails (a full disk, say, or a reader that has
    // stopped taking lines); the log then stops. A line is written whole or not at all: in a
    // file, what a failing write got through is taken back. It may be told from the event loop
    // and from inside any call that writes a line.
    void setFailureHandler(FailureHandler handler) {
        m_writer.setFailureHandler(std::move(handler));
    }

    // Whether the port opens now, or was open before the log began.
    enum class Opened { Now, Before };
    void portOpened(int port, const QString& device, Opened when = Opened::Now);
    void portClosed();
    void lineFailed();
    void sent(const QByteArray& bytes);
    void received(const QByteArray& bytes);

    // The bytes as a line of the log shows them.
    static QString visible(const QByteArray& bytes);
    // Text in the same notation: control characters and < as <XX>, CR and LF as <CR> and
    // <LF>; read back exactly, and no escape sequence reaches a terminal.
    static QString visibleText(const QString& text);

  private:
    void showPort();
    void write(const QDateTime& at, const QString& text);

    QString m_path;
    Now m_now;
    LineWriter m_writer;
    QString m_error;
    struct Port {
        QDateTime at;
        int port;
        QString device;
        Opened when;
        bool shown = false;
    };
    std::optional<Port> m_port;
};
