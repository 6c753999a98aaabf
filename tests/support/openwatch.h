#pragma once

#include <QHash>
#include <QStringList>

// Counts the opens of devices as the kernel sees them (inotify), whoever opens them: a test can
// tell how often and in which order the program opened each device, without a seam in its way.
class OpenWatch {
  public:
    // Watches the files the paths lead to, links resolved.
    explicit OpenWatch(const QStringList& paths);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Every open since the watch began or since the last call, in order, each as the path
    // it was watched by.
    QStringList opens();

  private:
    int m_fd = -1;
    QHash<int, QString> m_paths; // by watch
};
