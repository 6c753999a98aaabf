// Why a device can or cannot be the serial port, against real files and terminals; rights and
// lock files that a test running as root cannot arrange come from a fake of the system's facts.
#include "link/devicediagnosis.h"
#include "link/qtcomport.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/lockplace.h"
#include "tests/support/link/ptypair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
using State = DeviceDiagnosis::State;

// Run as another user: prints the diagnosis of the path in this variable and ends.
constexpr char kDiagnoseVariable[] = "BOXTEST_DIAGNOSE";
} // namespace

class TestDeviceDiagnosis : public QObject {
    Q_OBJECT
  private slots:
    void diagnosis_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("state");
        // %1 stands for the path, %2 for where a link points.
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("summary");
        auto row = [](const char* name, State state, const char* explanation, const char* summary) {
            QTest::newRow(name) << QString(name) << int(state) << QString::fromUtf8(explanation)
                                << QString::fromUtf8(summary);
        };
        row("pseudo-terminal", State::Usable, "%1 lässt sich als serielle Schnittstelle öffnen.",
            "nutzbar");
        row("never opened", State::NotProbed,
            "%1 wurde von diesem Programm noch nicht geöffnet; ob es sich als serielle "
            "Schnittstelle öffnen lässt, ist daher nicht bekannt.\r"
            "Abhilfe: in der Portliste „Liste aktualisieren“ wählen.",
            "noch nicht geprüft");
        row("failed when last opened", State::Unusable,
            "%1 lässt sich nicht als serielle Schnittstelle öffnen (Ein-/Ausgabefehler: "
            "vielleicht steckt keine Hardware dahinter).",
            "lässt sich nicht öffnen");
        row("plain file", State::NotSerial,
            "%1 ist keine serielle Schnittstelle (eine gewöhnliche Datei).",
            "keine serielle Schnittstelle (eine gewöhnliche Datei)");
        row("directory", State::NotSerial, "%1 ist keine serielle Schnittstelle (ein Verzeichnis).",
            "keine serielle Schnittstelle (ein Verzeichnis)");
        row("device that is no terminal", State::NotSerial,
            "%1 ist keine serielle Schnittstelle (ein Gerät, aber kein Terminal).",
            "keine serielle Schnittstelle (ein Gerät, aber kein Terminal)");
        row("missing path", State::Missing, "%1 ist nicht mehr vorhanden.", "nicht vorhanden");
        row("link to nothing", State::Missing, "%1 ist nicht mehr vorhanden (Verweis auf %2).",
            "nicht vorhanden");
        // a path the program never found a device at was not there before either
        row("missing path, never found", State::Missing, "%1 ist nicht vorhanden.",
            "nicht vorhanden");
        row("not in the group", State::NoPermission,
            "%1: kein Zugriff – Sie sind nicht in der Gruppe dialout.\r"
            "Abhilfe: sudo usermod -aG dialout $USER, danach neu anmelden.",
            "kein Zugriff (Gruppe dialout)");
        row("in the group from the next login", State::NoPermission,
            "%1: kein Zugriff – Sie sind in der Gruppe dialout, aber erst ab der nächsten "
            "Anmeldung.\rAbhilfe: abmelden und neu anmelden.",
            "kein Zugriff (Gruppe dialout)");
        row("for its owner only", State::NoPermission,
            "%1: kein Zugriff – die Rechte des Geräts (rw-------, Eigentümer root, Gruppe "
            "dialout) erlauben Ihnen nicht, es zu lesen und zu beschreiben.",
            "kein Zugriff (Rechte rw-------)");
        row("held by another program", State::Held, "%1 wird von Prozess 1234 (minicom) benutzt.",
            "belegt von Prozess 1234 (minicom)");
        row("held by a process without a name", State::Held, "%1 wird von Prozess 1234 benutzt.",
            "belegt von Prozess 1234");
    }
    void diagnosis() {
        QFETCH(QString, device);
        QFETCH(int, state);
        QFETCH(QString, explanation);
        QFETCH(QString, summary);
        Pty pty;
        QTemporaryDir dir;
        FakeSystemFacts facts;
        QString path = pty.slavePath();
        QString target;
        if (device == "plain file") {
            path = dir.filePath("x");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (device == "directory") {
            path = dir.path();
        } else if (device == "device that is no terminal") {
            path = "/dev/null";
        } else if (device.startsWith("missing path")) {
            path = dir.filePath("ttyUSB7");
        } else if (device == "link to nothing") {
            path = dir.filePath("ttyLink");
            target = dir.filePath("ttyUSB7");
            QVERIFY(QFile::link(target, path));
        } else if (device.startsWith("not in") || device.startsWith("in the") ||
                   device.startsWith("for its")) {
            facts.noPermission << path;
            facts.inGroupAfterLogin = device.startsWith("in the group");
            if (device.startsWith("for its")) facts.permissions = 0600;
        } else if (device.startsWith("held")) {
            facts.holders[path] = 1234;
            facts.programs[1234] = device.endsWith("program") ? "minicom" : "";
        }

        // What the port list's probing found, where that matters: the device opened, or failed.
        OpenRecord opened;
        if (device != "never opened" && !device.endsWith("never found"))
            opened.record(path, device == "failed when last opened" ? QSerialPort::ResourceError
                                                                    : QSerialPort::NoError);
        const DeviceDiagnosis d = DeviceDiagnosis::of(path, facts, opened);
        QCOMPARE(int(d.state), state);
        QCOMPARE(d.explanation(), QString(explanation).replace("%1", path).replace("%2", target));
        QCOMPARE(d.summary(), summary);
        QCOMPARE(d.listed(), d.state == State::Usable || d.state == State::Held);
    }

    void aPortThisProgramHoldsIsHeldHere() {
        // The lock file Qt Serial Port leaves is all that tells root of a port in use.
        Pty pty;
        OpenRecord opened;
        QtComPort holder(PortMap({pty.slavePath()}, false));
        holder.recordOpensIn(opened);
        QCOMPARE(holder.open(), 0);
        const DeviceDiagnosis d = DeviceDiagnosis::of(pty.slavePath(), SystemFacts(), opened);
        QCOMPARE(int(d.state), int(State::Held));
        QCOMPARE(d.pid, QCoreApplication::applicationPid());
        QCOMPARE(d.explanation(), pty.slavePath() + " wird von diesem Programm selbst benutzt.");
        holder.close();
        QCOMPARE(int(DeviceDiagnosis::of(pty.slavePath(), SystemFacts(), opened).state),
                 int(State::Usable));
    }

    // A lock file's text comes from any program. One that names a running process holds the
    // device; one that names an ended process is void; one that names no process at all holds
    // it too, by someone unknown, since nothing proves it stale.
    void lockFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("pidKnown");
        const QByteArray own = QByteArray::number(QCoreApplication::applicationPid());
        const qint32 binary = qint32(QCoreApplication::applicationPid());
        QTest::newRow("Qt's lock file") << own + "\nboxtest\nhost\n" << true << true;
        QTest::newRow("HDB") << own.rightJustified(10, ' ') + "\n" << true << true;
        QTest::newRow("HDB with words") << own.rightJustified(10, ' ') + " minicom root\n"
                                        << true << true;
        QTest::newRow("binary") << QByteArray(reinterpret_cast<const char*>(&binary), 4) << true
                                << true;
        QTest::newRow("an ended process") << QByteArray("<ended>\n") << false << false;
        QTest::newRow("zero") << QByteArray("0\n") << true << false;
        QTest::newRow("all processes") << QByteArray("-1\n") << true << false;
        QTest::newRow("beyond process ids") << QByteArray("4294967296\n") << true << false;
        QTest::newRow("no number") << QByteArray("minicom\n") << true << false;
        // Four bytes of text are text, not a binary process id.
        QTest::newRow("four letters") << QByteArray("abc\n") << true << false;
        const qint32 beyond = 0x7fff0000;
        QTest::newRow("binary beyond process ids")
            << QByteArray(reinterpret_cast<const char*>(&beyond), 4) << true << false;
        QTest::newRow("empty") << QByteArray() << true << false;
    }
    void lockFiles() {
        QFETCH(QByteArray, text);
        QFETCH(bool, held);
        QFETCH(bool, pidKnown);
        if (text.startsWith("<ended>")) {
            QProcess ended;
            ended.start("true", {});
            QVERIFY(ended.waitForStarted(5000));
            text = QByteArray::number(ended.processId()) + "\n";
            QVERIFY(ended.waitForFinished(5000));
        }
        // A device name of its own, so that the lock file meets nothing real.
        QTemporaryDir dir;
        const QString path = dir.filePath("ttyLocked");
        const QString lock = LockFiles::lockFilePaths(path).first();
        QFile file(lock);
        if (!file.open(QIODevice::WriteOnly)) QSKIP("the lock directory is not writable");
        const auto remove = qScopeGuard([&] { QFile::remove(lock); });
        file.write(text);
        file.close();
        const auto found = LockFiles().lock(path);
        QCOMPARE(found.has_value(), held);
        if (!held) return;
        QCOMPARE(found->file, lock);
        QCOMPARE(found->pid, pidKnown ? QCoreApplication::applicationPid() : 0);
        LockFiles().removeStaleLocks(path);
        QVERIFY(QFile::exists(lock)); // only a void lock is ever removed
    }

    // Anything but a plain file where a lock file belongs, as any user can put it in the lock
    // directory: held by someone unknown. Nothing there is waited on, followed or removed, and
    // the detail says what stands there and how to remove it.
    void placesThatAreNoLockFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removable"); // by this user
        for (const QString& kind : LockPlace::kinds())
            QTest::newRow(qPrintable(kind)) << kind << true;
        QTest::newRow("another user's pipe") << "pipe" << false;
    }
    void placesThatAreNoLockFiles() {
        QFETCH(QString, kind);
        QFETCH(bool, removable);
        Pty pty; // a terminal this process may use: only the lock speaks against it
        const QString device = QFileInfo(pty.slavePath()).canonicalFilePath();
        const QString lock = LockFiles::lockFilePaths(device).first();
        LockPlace place(kind, lock);
        if (!place.made()) QSKIP("the lock directory is not writable");
        FakeSystemFacts facts;
        if (!removable) facts.fixedFiles << lock;

        QElapsedTimer took;
        took.start();
        const auto found = facts.lock(pty.slavePath());
        facts.removeStaleLocks(pty.slavePath());
        const DeviceDiagnosis d = DeviceDiagnosis::of(pty.slavePath(), facts, OpenRecord());
        QVERIFY2(took.elapsed() < 1000, "nothing waits on what stands there");
        QVERIFY(found);
        QCOMPARE(found->file, lock);
        QCOMPARE(found->pid, 0);
        QVERIFY(found->node != LockFiles::Node::File);
        QCOMPARE(int(d.state), int(State::Held));
        QCOMPARE(d.explanation(),
                 QString::fromUtf8("%1 gilt als belegt: %2 ist keine gewöhnliche Sperrdatei, "
                                   "sondern %3. Wer das angelegt hat, ist unbekannt.\rAbhilfe: "
                                   "wenn kein Programm die Schnittstelle benutzt, entfernen mit: "
                                   "%4%5 %2")
                     .arg(pty.slavePath(), lock, LockPlace::described(kind),
                          removable ? "" : "sudo ", kind == "directory" ? "rm -r" : "rm"));
        QCOMPARE(d.summary(), QString("belegt von einem anderen Programm"));
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(lock).constData(), &st) == 0); // still there
    }

    // A lock of an ended process that this user may not remove (root's, in the lock directory
    // with the sticky bit) where the program's own lock must go: the port cannot be locked, and
    // the detail says so and how to remove it. Elsewhere such a lock is void, as any stale one.
    void aStaleLockThisUserMayNotRemove() {
        Pty pty;
        const QString device = QFileInfo(pty.slavePath()).canonicalFilePath();
        const QStringList locks = LockFiles::lockFilePaths(device);
        const QString lock = locks.first();
        const QString elsewhere = locks.filter(QRegularExpression("^/tmp/")).value(0);
        QVERIFY(!elsewhere.isEmpty());
        QProcess ended;
        ended.start("true", {});
        QVERIFY(ended.waitForStarted(5000));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(5000));
        FakeSystemFacts facts;
        facts.fixedFiles << lock << elsewhere;
        for (const QString& file : {lock, elsewhere}) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) QSKIP("the lock directory is not writable");
            f.write(QByteArray::number(pid).rightJustified(10, ' ') + "\n");
        }
        auto remove = qScopeGuard([&] {
            QFile::remove(lock);
            QFile::remove(elsewhere);
        });

        const auto found = facts.lock(pty.slavePath());
        QVERIFY(found);
        QCOMPARE(found->file, lock);
        QCOMPARE(found->pid, pid);
        QVERIFY(found->stale);
        facts.removeStaleLocks(pty.slavePath());
        QVERIFY(QFile::exists(lock));
        const DeviceDiagnosis d = DeviceDiagnosis::of(pty.slavePath(), facts, OpenRecord());
        QCOMPARE(int(d.state), int(State::Held));
        QCOMPARE(d.explanation(),
                 QString::fromUtf8("%1 ist durch eine veraltete Sperrdatei gesperrt: %2 nennt den "
                                   "Prozess %3, der nicht mehr läuft. Sie gehört %4, und Sie "
                                   "dürfen sie nicht löschen.\rAbhilfe: sudo rm %2")
                     .arg(pty.slavePath(), lock)
                     .arg(pid)
                     .arg(SystemFacts().userName(::geteuid())));
        QCOMPARE(d.summary(), QString("gesperrt durch eine veraltete Sperrdatei"));

        QVERIFY(QFile::remove(lock));
        QCOMPARE(facts.lock(pty.slavePath()).has_value(), false); // the one in /tmp is void
    }

    void lockFilesAreNamedAsQtSerialPortNamesThem() {
        QVERIFY(LockFiles::lockFilePaths("/dev/ttyUSB0").contains("/var/lock/LCK..ttyUSB0"));
        QVERIFY(LockFiles::lockFilePaths("/dev/pts/3").contains("/var/lock/LCK..pts_3"));
        QVERIFY(LockFiles::lockFilePaths("/tmp/a/ttyX").contains("/var/lock/LCK.._tmp_a_ttyX"));
    }

    void theCauseOfAFailedOpen_data() {
        QTest::addColumn<int>("error"); // QSerialPort::SerialPortError
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("gone") << int(QSerialPort::DeviceNotFoundError) << "missing"
                              << "%1 ist nicht mehr vorhanden.";
        QTest::newRow("never there") << int(QSerialPort::DeviceNotFoundError) << "never there"
                                     << "%1 ist nicht vorhanden.";
        QTest::newRow("no device behind the file")
            << int(QSerialPort::DeviceNotFoundError) << "pty"
            << "%1 lässt sich nicht als serielle Schnittstelle öffnen (kein Gerät dahinter).";
        QTest::newRow("no rights")
            << int(QSerialPort::PermissionError) << "no rights"
            << QString::fromUtf8("%1: kein Zugriff – Sie sind nicht in der Gruppe "
                                 "dialout.\rAbhilfe: sudo usermod -aG dialout $USER, "
                                 "danach neu anmelden.");
        QTest::newRow("held") << int(QSerialPort::PermissionError) << "held"
                              << "%1 wird von Prozess 1234 (minicom) benutzt.";
        QTest::newRow("held, no lock file") << int(QSerialPort::PermissionError) << "pty"
                                            << "%1 wird von einem anderen Programm benutzt.";
        QTest::newRow("no terminal")
            << int(QSerialPort::UnsupportedOperationError) << "pty"
            << QString::fromUtf8(
                   "%1 ist keine serielle Schnittstelle (ein Gerät, aber kein Terminal).");
        QTest::newRow("plain file") << int(QSerialPort::UnknownError) << "file"
                                    << QString::fromUtf8("%1 ist keine serielle Schnittstelle "
                                                         "(eine gewöhnliche Datei).");
        QTest::newRow("no UART") << int(QSerialPort::ResourceError) << "pty"
                                 << "%1 lässt sich nicht als serielle Schnittstelle öffnen "
                                    "(Ein-/Ausgabefehler: vielleicht steckt keine Hardware "
                                    "dahinter).";
    }
    void theCauseOfAFailedOpen() {
        QFETCH(int, error);
        QFETCH(QString, device);
        QFETCH(QString, explanation);
        Pty pty;
        QTemporaryDir dir;
        FakeSystemFacts facts;
        QString path = pty.slavePath();
        if (device == "missing" || device == "never there") path = dir.filePath("ttyACM0");
        if (device == "file") {
            path = dir.filePath("x");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (device == "no rights") facts.noPermission << path;
        if (device == "held") {
            facts.holders[path] = 1234;
            facts.programs[1234] = "minicom";
        }
        // the program found a device at the path before, unless it was never there
        const auto d = DeviceDiagnosis::ofFailedOpen(path, QSerialPort::SerialPortError(error),
                                                     facts, device != "never there");
        QCOMPARE(d.explanation(), explanation.replace("%1", path));
    }

    void aDeviceOfAGroupTheUserIsNotIn() {
        // For real: as root, a device node of group dialout, looked at by nobody.
        if (::geteuid() != 0) QSKIP("making a device node for another user needs root");
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty()) QSKIP("setpriv is not installed (util-linux)");
        const group* dialout = ::getgrnam("dialout");
        if (!dialout) QSKIP("the system has no group dialout");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString node = dir.filePath("ttyUSB0");
        const QByteArray name = QFile::encodeName(node);
        QVERIFY(::mknod(name.constData(), S_IFCHR | 0660, makedev(1, 3)) == 0); // as /dev/null
        QVERIFY(::chown(name.constData(), 0, dialout->gr_gid) == 0);
        QVERIFY(::chmod(name.constData(), 0660) == 0); // whatever the umask took away

        QProcess nobody;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kDiagnoseVariable, node);
        nobody.setProcessEnvironment(environment);
        nobody.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                               QCoreApplication::applicationFilePath()});
        QVERIFY(nobody.waitForFinished(20000));
        if (nobody.exitCode() == 126 || nobody.exitCode() == 127)
            QSKIP("this test program is out of nobody's reach");
        QCOMPARE(nobody.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(nobody.readAllStandardOutput()),
                 QString::fromUtf8("%1: kein Zugriff – Sie sind nicht in der Gruppe dialout.\r"
                                   "Abhilfe: sudo usermod -aG dialout $USER, danach neu "
                                   "anmelden.")
                     .arg(node));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kDiagnoseVariable)) {
        const QString path = qEnvironmentVariable(kDiagnoseVariable);
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
        out.write(DeviceDiagnosis::of(path, SystemFacts(), OpenRecord()).explanation().toUtf8());
        return 0;
    }
    TestDeviceDiagnosis test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicediagnosis.moc"
