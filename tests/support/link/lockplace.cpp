#include "lockplace.h"

#include "texts/texts.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

LockPlace::LockPlace(const QString& kind, const QString& path) : m_path(path) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == "pipe") {
        m_made = ::mkfifo(name.constData(), 0644) == 0;
    } else if (kind == "directory") {
        m_made = ::mkdir(name.constData(), 0755) == 0;
    } else if (kind == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_made = m_socket >= 0 &&
                 ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    } else if (kind == "link to a pipe") {
        const QByteArray pipe = QFile::encodeName(m_elsewhere.filePath("pipe"));
        m_made = ::mkfifo(pipe.constData(), 0644) == 0 &&
                 ::symlink(pipe.constData(), name.constData()) == 0;
    } else {
        qFatal("no lock place of kind %s", qPrintable(kind));
    }
}

LockPlace::~LockPlace() {
    if (m_socket >= 0) ::close(m_socket);
    if (!m_made) return;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode))
        ::rmdir(name.constData());
    else
        ::unlink(name.constData());
}

QString LockPlace::described(const QString& kind) {
    if (kind == "pipe") return texts::namedPipe();
    if (kind == "directory") return texts::directory();
    if (kind == "socket") return texts::socketFile();
    return texts::symbolicLink();
}
