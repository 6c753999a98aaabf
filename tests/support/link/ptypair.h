#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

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
    // Reads what has arrived, without waiting.
    QByteArray readAvailable();
    // Unplugs the line: closes the master side.
    void closeMaster();
    int masterFd() const { return m_master; }

  private:
    int m_master = -1;
    QString m_path;
    QTemporaryDir m_dir;
    QString m_link;
};

// A box that streams: a thread writes `pattern` to the far end of a terminal again and again,
// once per `interval`, or as fast as the terminal takes it when the interval is zero, until
// the stream is destroyed.
class PtyStream {
  public:
    PtyStream(Pty& pty, QByteArray pattern, std::chrono::microseconds interval);
    ~PtyStream();
    PtyStream(const PtyStream&) = delete;
    PtyStream& operator=(const PtyStream&) = delete;

    qint64 written() const { return m_written; }

  private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_written{0};
    std::thread m_thread;
};

// The resident memory of this process, in KiB.
long residentKiB();

// Whether resident memory says something about the program: AddressSanitizer keeps freed
// memory in quarantine, so there it grows whatever the program does.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryMeaningful = false;
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif
