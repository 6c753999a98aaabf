#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a desktop session ending, a service manager), SIGHUP (its terminal gone) and SIGINT
// (Ctrl+C) turn into a signal on the main thread, so that the program can end in order: the
// port closed and its lock file removed, the traffic log's last lines written.
// One per program; the handlers are the system's default again once it is gone.
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  signals:
    void terminationRequested(int signal);

  private:
    void readSignal();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
