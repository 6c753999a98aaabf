#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe whose reader holds it open and never reads: what a log or a report written to
// it meets when the reader of a pipe stops (`less` left unscrolled). With `full`, the pipe
// already holds all it can, so the very next write would wait.
class StalledFifo {
  public:
    explicit StalledFifo(const QString& name, bool full = true) : m_path(m_dir.filePath(name)) {
        const QByteArray path = QFile::encodeName(m_path);
        if (::mkfifo(path.constData(), 0600) != 0) return;
        m_reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_reader < 0 || !full) return;
        const int filler = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const QByteArray bytes(4096, 'x');
        while (::write(filler, bytes.constData(), size_t(bytes.size())) > 0) {
        }
        ::close(filler);
    }
    ~StalledFifo() {
        if (m_reader >= 0) ::close(m_reader);
    }
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;

    bool isValid() const { return m_reader >= 0; }
    QString path() const { return m_path; }

  private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_reader = -1;
};
