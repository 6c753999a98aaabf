#include "boxsimprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

BoxSimProcess::BoxSimProcess(const QStringList& arguments) : m_arguments(arguments) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies leaves no simulator behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The program reaches the box through a link of its own name, which the simulator removes
    // when it stops: an unplugged box stays gone even when the system reuses its terminal.
    QString name = QFileInfo(m_dir.path()).fileName();
    name.remove(QRegularExpression("[^A-Za-z0-9]"));
    m_link = m_dir.filePath("ttySim" + name);
    if (start()) m_path = m_link;
}

bool BoxSimProcess::start() {
    // The log goes on where the last simulator left it.
    m_process.start(QStringLiteral(BOXSIM_PATH), QStringList(m_arguments)
                                                     << "--log" << m_dir.filePath("log") << "--link"
                                                     << m_link);
    if (!m_process.waitForStarted(5000)) return false;
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    return !m_process.readLine().trimmed().isEmpty();
}

bool BoxSimProcess::replug() {
    return m_process.state() == QProcess::NotRunning && start();
}

BoxSimProcess::~BoxSimProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString BoxSimProcess::log() const {
    QFile file(m_dir.filePath("log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString BoxSimProcess::received() const {
    QString out;
    for (const QString& line : log().split('\n'))
        if (line.startsWith("rx ")) out += line.mid(3);
    return out;
}

bool BoxSimProcess::waitReceived(const QString& bytes, int timeoutMs) const {
    return QTest::qWaitFor([&] { return received() == bytes; }, timeoutMs);
}

void BoxSimProcess::burst() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGUSR1);
}

void BoxSimProcess::pause() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP);
}

void BoxSimProcess::resume() {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
}

void BoxSimProcess::unplug() {
    m_process.terminate();
    m_process.waitForFinished(3000);
}
