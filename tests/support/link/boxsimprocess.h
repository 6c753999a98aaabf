#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The box simulator as a child process on its own pseudo-terminal.
class BoxSimProcess {
  public:
    explicit BoxSimProcess(const QStringList& arguments = {});
    ~BoxSimProcess();

    bool started() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // Everything the box received so far as its log shows it: each byte as its Windows-1252
    // character, control characters written as <CR>, <LF>, <1B> ...
    QString received() const;
    // Waits until the box has received `bytes` (in the visible form) in all.
    bool waitReceived(const QString& bytes, int timeoutMs = 5000) const;
    // The simulator's whole log: "rx ..." and "tx ..." lines.
    QString log() const;
    void burst();
    // Stops and continues the simulator, as a box that is slow to read.
    void pause();
    void resume();
    // Pulls the plug: the simulator dies, its terminal is gone.
    void unplug();
    // Plugs the box in again after unplug(): a new simulator, as the first, on a new terminal
    // behind the same path. False when it does not start.
    bool replug();
    qint64 processId() const { return m_process.processId(); }

  private:
    bool start();

    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_arguments;
    QString m_link;
    QString m_path;
};
