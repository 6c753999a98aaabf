#pragma once

#include <QObject>
#include <chrono>

class QSocketNotifier;

// SIGTERM (a desktop session ending, a service manager), SIGHUP (its terminal gone) and SIGINT
// (Ctrl+C) turn into a signal on the main thread, so that the program can end in order: the
// port closed and its lock file removed, the traffic log's last lines written.
//
// The handlers are the process's from install() on, the first thing main() does, to its very
// end: a signal that comes while the program starts is kept until a TerminationSignals is there
// to tell it, and one that comes while it ends is no longer the system's default end. They
// interrupt what the program waits for (no SA_RESTART), so that no system call holds the
// signal back. A signal that was ignored when the program started (nohup, a background job's
// Ctrl+C) stays ignored. Should the orderly end not be over within kWatchdog of the first
// signal, whatever it is blocked on, the watchdog ends the process as the signal's default
// would. Further signals during the orderly end change nothing (a service manager may send
// SIGHUP right after SIGTERM).
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kWatchdog{800};

    // Installs the handlers, once per process.
    static void install();
    // The first termination signal that came, or 0.
    static int requested();
    // For a program that goes on after a termination it handled in order (a test): the
    // watchdog does not end it.
    static void cancelWatchdog();

    // Installs the handlers if need be; signals that came before are told too, once the event
    // loop runs. One per program.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  signals:
    void terminationRequested(int signal);

  private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
