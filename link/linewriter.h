#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

#ifdef Q_OS_WIN
#include <QFile>
#endif

class QSocketNotifier;

// Writes whole lines, as they come, to a file or to anything else that takes writes: a pipe, a
// named pipe, a terminal. It never makes its caller wait. A line goes to a file in one write
// as soon as it is given, so a crash loses nothing. A reader at the other end of a pipe or a
// terminal that is slow, or has stopped reading, leaves the lines in a backlog, which goes out
// from the event loop as the reader takes it; a slow reader that keeps reading loses nothing.
// The writer gives up (and tells why, once) when the reader has taken nothing for
// stallTime() while the backlog is full, or falls behind by more than kBacklogLimit.
//
// A line is written whole or not at all: in a file, what a failing write got through is taken
// back; to a pipe or a terminal each line goes in a write of its own, which a pipe passes on
// whole or not at all up to 4 KiB, and a line the reader has taken in part when the writer gives
// up is still finished should the reader read on.
class LineWriter : public QObject {
    Q_OBJECT
  public:
    using FailureHandler = std::function<void(const QString& reason)>;

    // The backlog counts as full from as much again as a pipe holds.
    static constexpr qsizetype kBacklogFull = 64 * 1024;
    // The most the backlog holds, however busy its reader: minutes of the most a box's line
    // brings.
    static constexpr qsizetype kBacklogLimit = 4 * 1024 * 1024;
    // A full backlog whose reader has taken nothing for this long ends the writer.
    static constexpr std::chrono::milliseconds kStallTime{5000};
    // Closing waits for the backlog to go out as long as the reader keeps taking, but gives up
    // once it has taken nothing for kClosePatience, and after kCloseLimit in all.
    static constexpr std::chrono::milliseconds kClosePatience{500};
    static constexpr std::chrono::milliseconds kCloseLimit{5000};

    explicit LineWriter(QObject* parent = nullptr);
    ~LineWriter() override; // closes
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Opens path to append to, creating a file when there is none. Never waits for a reader: a
    // named pipe without one fails. Links are followed as writablePath() allows. False, with
    // errorString(), when it cannot be opened.
    bool open(const QString& path);
    bool isOpen() const;
    // Writes the line, its line end included. False when the writer has failed, now or before:
    // nothing more is written then.
    bool write(const QByteArray& line);
    // What waits in the backlog goes out first, as closing allows: the call waits while the
    // reader keeps taking, and gives up (telling so) once it has taken nothing for
    // kClosePatience; then the file is closed. After a failure it waits for nothing.
    void close();
    // Takes no more lines, and closes once what waits has gone out, from the event loop, under
    // the rules of a writer that runs (a reader that takes nothing for stallTime() ends it);
    // without an event loop as close(). `done` is told once the file is closed, at once when
    // nothing waits; it must not destroy the writer.
    void finish(std::function<void()> done);
    // Closes, and removes the file if open() created it and it is a plain file: for a start
    // that failed.
    void discard();

    bool failed() const { return m_failed; }
    // Why opening or writing failed, in the words the user reads.
    QString errorString() const { return m_error; }
    // Told once, with the reason, when writing fails (a full disk, a reader that has gone or
    // stopped taking); nothing more is written after. It may be told from inside write(),
    // close() or the event loop, and must not destroy the writer.
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

    // Bytes that wait for a slow reader.
    qsizetype backlog() const { return m_backlogBytes; }
    std::chrono::milliseconds stallTime() const { return m_stallTime; }
    void setStallTime(std::chrono::milliseconds time) { m_stallTime = time; }

  private:
    using Clock = std::chrono::steady_clock;

    void fail(const QString& reason);
    void release();
#ifdef Q_OS_WIN
    QFile m_file;
#else
    bool writeToFile(const QByteArray& line);
    // Fails for a reader that is still there but takes too little.
    void giveUp(const QString& reason);
    // Writes from the backlog as much as the reader takes now.
    void drain();
    // After the event loop found the reader ready, or the stall time over.
    void drainLater();
    bool stalled() const;
    // Watches for the reader while something waits.
    void watch();

    int m_fd = -1;
    bool m_seekable = false;        // a file, whose end a failed write can be cut back to
    std::deque<QByteArray> m_lines; // the backlog; the first may be written in part
    qsizetype m_firstWritten = 0;
    QSocketNotifier* m_ready = nullptr; // made once something waits and an event loop runs
    QTimer m_stall;
    Clock::time_point m_lastTaken; // the reader took something, or began to fall behind
#endif
    QByteArray m_path; // as the system names it
    bool m_created = false;
    bool m_failed = false;
    bool m_finishing = false; // finish(): no more lines
    std::function<void()> m_finished;
    QString m_error;
    FailureHandler m_onFailure;
    qsizetype m_backlogBytes = 0;
    std::chrono::milliseconds m_stallTime = kStallTime;
};
