// The serial device against real pseudo-terminals: its settings, its failures to open and
// their causes, locks; what every kind of port does is in tst_portcontract.
#include "link/comport.h"
#include "link/devicediagnosis.h"
#include "link/portprobe.h"
#include "link/qtcomport.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/lockplace.h"
#include "tests/support/link/openwatch.h"
#include "tests/support/link/ptypair.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

class TestComPort : public QObject {
    Q_OBJECT
  private slots:
    void opensAt9600_8N1() {
        Pty pty;
        QtComPort port(PortMap({pty.slavePath()}, false));
        QCOMPARE(port.setCommPort(1), 0);
        QCOMPARE(port.open(), 0);
        QVERIFY(port.isOpen());

        const int fd =
            ::open(pty.slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        termios tio{};
        QCOMPARE(tcgetattr(fd, &tio), 0);
        ::close(fd);
        QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(tio.c_cflag & PARENB));
        QVERIFY(!(tio.c_cflag & CSTOPB));

        port.close();
        QVERIFY(!port.isOpen());
    }

    // Each failure names the device and its cause for beneath the message that reports it.
    void openFailures_data() {
        QTest::addColumn<QString>("path"); // "<file>": a plain file
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("detail"); // %1 stands for the path
        QTest::newRow("missing device")
            << "/dev/ttyDoesNotExist7" << 8002 << "%1 ist nicht vorhanden.";
        QTest::newRow("no device behind the number")
            << "" << 8002 << QString::fromUtf8("Zu Com 1 gehört kein Gerät.");
        QTest::newRow("not a terminal")
            << "/dev/null" << 8012
            << QString::fromUtf8(
                   "%1 ist keine serielle Schnittstelle (ein Gerät, aber kein Terminal).");
        QTest::newRow("a plain file")
            << "<file>" << 8012
            << QString::fromUtf8("%1 ist keine serielle Schnittstelle (eine gewöhnliche Datei).");
    }
    void openFailures() {
        QFETCH(QString, path);
        QFETCH(int, error);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        if (path == "<file>") {
            path = dir.filePath("x");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QtComPort port(PortMap(path.isEmpty() ? QStringList() : QStringList{path}, false));
        QCOMPARE(port.open(), error);
        QVERIFY(!port.isOpen());
        QCOMPARE(port.lastFailureDetail(), detail.replace("%1", path));
    }

    void aDeviceWithoutRightsCannotBeOpened() {
        Pty pty;
        FakeSystemFacts facts; // root may open anything: the fake says no
        facts.noPermission << pty.slavePath();
        QtComPort port(PortMap({pty.slavePath()}, false), &facts);
        QCOMPARE(port.open(), 8012);
        QCOMPARE(port.lastFailureReason(),
                 QString::fromUtf8("kein Zugriff (Benutzer nicht in der Gruppe dialout?)"));
        QCOMPARE(port.lastFailureDetail(),
                 QString::fromUtf8("%1: kein Zugriff – Sie sind nicht in der Gruppe dialout.\r"
                                   "Abhilfe: sudo usermod -aG dialout $USER, danach neu "
                                   "anmelden.")
                     .arg(pty.slavePath()));
        facts.noPermission.clear();
        QCOMPARE(port.open(), 0);
        QCOMPARE(port.lastFailureDetail(), QString()); // no failure, nothing to tell
    }

    void aRelativePathIsTheFileNamed() {
        // Not the device of that name under /dev, where Qt would look for it.
        Pty pty;
        QTemporaryDir dir;
        QVERIFY(QFile::link(pty.slavePath(), dir.filePath("ttyHere")));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QtComPort port(PortMap({"ttyHere"}, false));
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(port.deviceName(1), dir.filePath("ttyHere"));
        QCOMPARE(port.open(), 0);
    }

    // A link to nothing is a missing device; "no longer there" only where the program found a
    // device behind the link before.
    void aDanglingLinkIsAMissingDevice() {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGone");
        QVERIFY(QFile::link("/dev/pts/does-not-exist", link));
        QtComPort port(PortMap({link}, false));
        QCOMPARE(port.open(), 8002);
        QCOMPARE(port.lastFailureDetail(),
                 link + " ist nicht vorhanden (Verweis auf /dev/pts/does-not-exist).");

        auto pty = std::make_unique<Pty>();
        const QString unplugged = dir.filePath("ttyUnplugged");
        const QString target = pty->slavePath();
        QVERIFY(QFile::link(target, unplugged));
        QtComPort other(PortMap({unplugged}, false));
        QCOMPARE(other.open(), 0);
        other.close();
        pty.reset(); // the adapter is pulled: the link's target goes
        QCOMPARE(other.open(), 8002);
        QCOMPARE(other.lastFailureDetail(),
                 unplugged + " ist nicht mehr vorhanden (Verweis auf " + target + ").");
    }

    void aPortHeldByAnotherProgramIsInUse() {
        Pty pty;
        QtComPort holder(PortMap({pty.slavePath()}, false));
        QCOMPARE(holder.open(), 0);
        QtComPort port(PortMap({pty.slavePath()}, false));
        QCOMPARE(port.open(), 8005);
        QCOMPARE(port.lastFailureDetail(),
                 pty.slavePath() + " wird von diesem Programm selbst benutzt.");
        holder.close();
        QCOMPARE(port.open(), 0);
    }

    // Probing opens each device once, one after the other in the order of the port numbers:
    // every open raises a real port's modem lines, which may reset what hangs on it.
    void probingOpensEachDeviceOnceInOrder() {
        Pty first, second, held;
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain");
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QStringList devices = {second.slavePath(),      "/dev/null",      plain,
                                     "/dev/ttyDoesNotExist7", held.slavePath(), first.slavePath()};
        QtComPort holder(PortMap({held.slavePath()}, false));
        QCOMPARE(holder.open(), 0);

        OpenWatch watch({first.slavePath(), second.slavePath(), held.slavePath()});
        QtComPort port(PortMap(devices, false));
        FakePortDirectory directory; // the devices of the map, none probed in the background
        directory.names = [&](int16_t n) { return port.deviceName(n); };
        const QList<ProbedPort> probed = PortProbe(port, directory).probe();
        QVERIFY(!port.isOpen());
        // The held one is not opened at all: its lock file tells enough.
        QCOMPARE(watch.opens(), (QStringList{second.slavePath(), first.slavePath()}));
        QCOMPARE(probed.size(), int(PortProbe::kHighestPort));
        const QList<int> expected = {0, 8012, 8012, 8002, 8005, 0};
        for (int i = 0; i < PortProbe::kHighestPort; ++i) {
            QCOMPARE(probed[i].number, int16_t(i + 1));
            QCOMPARE(probed[i].error, i < devices.size() ? expected[i] : 8002);
        }
        // A second fill: once more each.
        PortProbe(port, directory).probe();
        QCOMPARE(watch.opens(), (QStringList{second.slavePath(), first.slavePath()}));
    }

    // Another program's lock file, in any form, under the device's name or a link's, keeps the
    // port from being opened and is never deleted; only a lock of an ended process is void.
    void anotherProgramsLockIsRespected_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("alive");    // the process it names is running
        QTest::addColumn<bool>("byDevice"); // named after the device, else after the link
        for (const char* form : {"binary", "HDB", "HDB with words", "Qt"}) {
            for (const bool byDevice : {true, false}) {
                const char* name = byDevice ? "device" : "link";
                QTest::addRow("%s, running, by %s", form, name) << form << true << byDevice;
                QTest::addRow("%s, ended, by %s", form, name) << form << false << byDevice;
            }
        }
        QTest::newRow("no process named") << "garbage" << true << true;
        QTest::newRow("four letters, no binary id") << "abc" << true << true;
    }
    void anotherProgramsLockIsRespected() {
        QFETCH(QString, form);
        QFETCH(bool, alive);
        QFETCH(bool, byDevice);
        Pty pty; // its path is a link to the terminal
        const QString device = QFileInfo(pty.slavePath()).canonicalFilePath();
        const QString lock = LockFiles::lockFilePaths(byDevice ? device : pty.slavePath()).first();
        QProcess holder; // plays the program that holds the port
        holder.start("sleep", {"30"});
        QVERIFY(holder.waitForStarted());
        const auto stop = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        const qint64 pid = holder.processId();
        if (!alive) {
            holder.kill();
            QVERIFY(holder.waitForFinished());
        }
        QByteArray text;
        if (form == "binary") {
            const qint32 binary = qint32(pid);
            text = QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary);
        } else if (form == "HDB") {
            text = QByteArray::number(pid).rightJustified(10, ' ') + "\n";
        } else if (form == "HDB with words") {
            text = QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n";
        } else if (form == "Qt") {
            text = QByteArray::number(pid) + "\nsleep\nsomehost\n";
        } else if (form == "abc") {
            text = "abc\n";
        } else {
            text = "?\n";
        }
        QFile file(lock);
        if (!file.open(QIODevice::WriteOnly)) QSKIP("the lock directory is not writable");
        const auto remove = qScopeGuard([&] { QFile::remove(lock); });
        file.write(text);
        file.close();

        OpenWatch watch({pty.slavePath()});
        QtComPort port(PortMap({pty.slavePath()}, false));
        FakePortDirectory directory;
        directory.names = [&](int16_t n) { return port.deviceName(n); };
        const QList<ProbedPort> probed = PortProbe(port, directory).probe();
        const int expected = alive ? int(ComPort::PortInUse) : 0;
        QVERIFY2(probed.first().error == expected, qPrintable(port.lastFailureDetail()));
        QCOMPARE(port.setCommPort(1), 0);
        QCOMPARE(port.open(), expected);
        port.close();
        QCOMPARE(QFile::exists(lock), alive); // a void lock is removed, no other
        if (!alive) return;
        QCOMPARE(watch.opens(), QStringList());
        const QString detail = port.lastFailureDetail();
        if (form == "garbage" || form == "abc")
            QVERIFY2(detail.contains(lock), qPrintable(detail));
        else
            QCOMPARE(
                detail,
                QString("%1 wird von Prozess %2 (sleep) benutzt.").arg(pty.slavePath()).arg(pid));
        // The overview says the same.
        const DeviceDiagnosis d = DeviceDiagnosis::of(pty.slavePath(), SystemFacts(), OpenRecord());
        QCOMPARE(int(d.state), int(DeviceDiagnosis::State::Held));
        QCOMPARE(d.explanation(), detail);
    }

    // While the port is open its lock file is this program's, in the form other programs read
    // (HDB: the process id in ten characters and a line end), under the device's name. Qt's own
    // lock file has a name that no other program uses. Closing removes both.
    void holdsItsOwnLockWhileOpen() {
        Pty pty;
        const QString device = QFileInfo(pty.slavePath()).canonicalFilePath();
        const QString lock = LockFiles::lockFilePaths(device).first();
        const qint64 pid = QCoreApplication::applicationPid();
        const QDir lockDir = QFileInfo(lock).dir();
        const auto qtLocks = [&] {
            return lockDir.entryList({QString("LCK.._proc_%1_fd_*").arg(pid)},
                                     QDir::Files | QDir::System | QDir::Hidden);
        };
        QtComPort port(PortMap({pty.slavePath()}, false));
        QCOMPARE(port.open(), 0);
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray::number(pid).rightJustified(10, ' ') + "\n");
        QCOMPARE(qtLocks().size(), 1);
        port.close();
        QVERIFY(!QFile::exists(lock));
        QCOMPARE(qtLocks(), QStringList());
    }

    // Another program that locks the port in the moment before this one takes its lock keeps it,
    // also in forms that Qt's own lock step takes for stale and deletes: Qt's form naming another
    // program, or a lock older than half a minute. The port counts as held, and is not opened.
    void aLockTakenJustBeforeOursIsKept_data() {
        QTest::addColumn<QByteArray>("form"); // %p: the process id, %h: the host's name
        QTest::addColumn<int>("age");         // seconds
        QTest::newRow("HDB") << QByteArray("%p\n") << 0;
        QTest::newRow("Qt's form, another program") << QByteArray("%p\nminicom\n%h\n") << 0;
        QTest::newRow("HDB, an hour old") << QByteArray("%p\n") << 3600;
    }
    void aLockTakenJustBeforeOursIsKept() {
        QFETCH(QByteArray, form);
        QFETCH(int, age);
        Pty pty;
        const QString device = QFileInfo(pty.slavePath()).canonicalFilePath();
        const QString lock = LockFiles::lockFilePaths(device).first();
        QProcess holder; // plays the program that takes the lock
        holder.start("sleep", {"30"});
        QVERIFY(holder.waitForStarted());
        const auto stop = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
            QFile::remove(lock);
        });
        const QByteArray pid = QByteArray::number(holder.processId());
        const QByteArray text =
            QByteArray(form)
                .replace("%p", form.contains("%h") ? pid : pid.rightJustified(10, ' '))
                .replace("%h", QSysInfo::machineHostName().toUtf8());
        FakeSystemFacts facts;
        bool taken = false;
        facts.beforeLocking = [&] {
            QFile file(lock);
            taken = file.open(QIODevice::NewOnly) && file.write(text) == text.size() &&
                    file.flush() &&
                    file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                     QFileDevice::FileModificationTime);
        };
        OpenWatch watch({pty.slavePath()});
        QtComPort port(PortMap({pty.slavePath()}, false), &facts);
        QCOMPARE(port.open(), int(ComPort::PortInUse));
        QVERIFY(taken);
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), text);
        QVERIFY(qAbs(QFileInfo(lock).lastModified().secsTo(QDateTime::currentDateTime()) - age) <
                10);
        QCOMPARE(watch.opens(), QStringList());
        QCOMPARE(port.lastFailureDetail(), QString("%1 wird von Prozess %2 (sleep) benutzt.")
                                               .arg(pty.slavePath())
                                               .arg(holder.processId()));
    }

    // Qt's own lock file has a name of this process's own: what a run before with the same
    // process id left there is removed, and what else stands there keeps the port closed,
    // without waiting on it.
    void somethingWhereQtsOwnLockGoes_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("error");
        QTest::newRow("left by a run before") << "file" << 0;
        QTest::newRow("a pipe") << "pipe" << int(ComPort::PortInUse);
    }
    void somethingWhereQtsOwnLockGoes() {
        QFETCH(QString, what);
        QFETCH(int, error);
        Pty pty;
        QtComPort port(PortMap({pty.slavePath()}, false));
        // The device's descriptor will be the lowest free one; in case, the next few too.
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(next >= 0);
        ::close(next);
        const qint64 pid = QCoreApplication::applicationPid();
        std::vector<std::unique_ptr<LockPlace>> pipes;
        QStringList files;
        for (int fd = next; fd < next + 4; ++fd) {
            const QString name =
                LockFiles::lockFilePaths(QString("/proc/%1/fd/%2").arg(pid).arg(fd)).first();
            if (what == "pipe") {
                pipes.push_back(std::make_unique<LockPlace>("pipe", name));
                if (!pipes.back()->made()) QSKIP("the lock directory is not writable");
            } else {
                QFile file(name);
                if (!file.open(QIODevice::WriteOnly)) QSKIP("the lock directory is not writable");
                // Qt's form, naming this very process, as Qt would write it again
                file.write(QByteArray::number(pid) + "\n" +
                           QCoreApplication::applicationName().toUtf8() + "\n" +
                           QSysInfo::machineHostName().toUtf8() + "\n");
                files << name;
            }
        }
        const auto remove = qScopeGuard([&] {
            for (const QString& file : files)
                QFile::remove(file);
        });
        QElapsedTimer took;
        took.start();
        QCOMPARE(port.open(), error);
        QVERIFY(took.elapsed() < 1000);
        if (error == 0) {
            QVERIFY(port.isOpen());
            port.close();
            return;
        }
        const QString detail = port.lastFailureDetail();
        QVERIFY2(detail.contains(QString("_proc_%1_fd_%2 ist keine").arg(pid).arg(next)),
                 qPrintable(detail));
        QVERIFY2(detail.contains("benannte Pipe"), qPrintable(detail));
    }
};

QTEST_GUILESS_MAIN(TestComPort)
#include "tst_comport.moc"
