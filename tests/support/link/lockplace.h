#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Something other than a lock file where a lock file is looked for, as any user can put it in
// a lock directory: a named pipe, a directory, a socket, or a link to a pipe elsewhere. Removed
// again with the object, and with it what it links to.
class LockPlace {
  public:
    // The kinds by name, for a test's table.
    static QStringList kinds() { return {"pipe", "directory", "socket", "link to a pipe"}; }

    LockPlace(const QString& kind, const QString& path);
    ~LockPlace();
    LockPlace(const LockPlace&) = delete;
    LockPlace& operator=(const LockPlace&) = delete;

    // Whether it could be made; a lock directory may be closed to this user.
    bool made() const { return m_made; }
    // How the program names what stands there (texts::namedPipe() and the like).
    static QString described(const QString& kind);

  private:
    QString m_path;
    QTemporaryDir m_elsewhere;
    int m_socket = -1;
    bool m_made = false;
};
