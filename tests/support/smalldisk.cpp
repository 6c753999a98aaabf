#include "smalldisk.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// Set when the test runs again inside a user namespace of its own.
constexpr char kInNamespace[] = "BOXTEST_IN_NAMESPACE";
} // namespace

SmallDisk::SmallDisk() {
    const QByteArray at = QFile::encodeName(m_dir.path());
    m_mounted = ::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k,nr_inodes=16") == 0;
    if (!m_mounted) return;
    m_ballast.setFileName(filePath("ballast"));
    if (!m_ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) qFatal("no ballast");
}

SmallDisk::~SmallDisk() {
    m_ballast.close();
    if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallDisk::fillBlocks(qint64 spare) {
    const QByteArray block(1024, 'b');
    while (m_ballast.write(block) == block.size()) {
    }
    // Give back what is to be left free.
    if (spare > 0) m_ballast.resize(std::max<qint64>(0, m_ballast.size() - spare));
}

void SmallDisk::fillNames() {
    for (int i = 0;; ++i) {
        const int fd = ::open(QFile::encodeName(filePath(QString("fill-%1").arg(i))).constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return;
        ::close(fd);
    }
}

QStringList SmallDisk::names() const {
    QStringList out;
    for (const QString& name :
         QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name != "ballast" && !name.startsWith("fill-")) out << name;
    return out;
}

int SmallDisk::runAsRootToItself(int argc, char* argv[]) {
    if (::geteuid() == 0 || qEnvironmentVariableIsSet(kInNamespace)) return -1;
    const QString unshare = QStandardPaths::findExecutable("unshare");
    const QStringList inNamespace = {"--user", "--map-root-user", "--mount"};
    if (unshare.isEmpty() || QProcess::execute(unshare, inNamespace + QStringList{"true"}) != 0)
        return -1;
    QStringList arguments = inNamespace;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    qputenv(kInNamespace, "1");
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(unshare, arguments);
    if (!again.waitForFinished(-1) || again.exitStatus() != QProcess::NormalExit) return 1;
    return again.exitCode();
}
