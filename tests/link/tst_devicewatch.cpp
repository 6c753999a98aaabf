// Watching for a lost device to come back: at its path, only as a terminal; as the same USB
// adapter at another path, where the port's number follows it; in a folder that went with it;
// told once, and at no cost while it waits.
#include "link/anycomport.h"
#include "link/devicewatch.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/cputime.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/ptypair.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {
// The terminal itself, which the test links to.
QString terminalOf(const Pty& pty) {
    return QFileInfo(pty.slavePath()).canonicalFilePath();
}

// Puts something other than a terminal at path.
void putThere(const QString& what, const QString& path) {
    if (what == "a file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("I\r");
    } else if (what == "a folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (what == "a named pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == "a link to /dev/null") {
        QVERIFY(QFile::link("/dev/null", path));
    } else if (what == "a link to nothing") {
        QVERIFY(QFile::link(QFileInfo(path).path() + "/nothing", path));
    }
}

void removeThere(const QString& path) {
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
}
} // namespace

class TestDeviceWatch : public QObject {
    Q_OBJECT
  private slots:
    // The simulator unplugged and plugged in again behind the same link: told once, with the
    // path, and not before the device is there.
    void theSimulatorComesBack() {
        BoxSimProcess sim({"--kind", "mitcr"});
        QVERIFY(sim.started());
        sim.unplug();
        QVERIFY(!QFileInfo::exists(sim.path()));
        SystemFacts facts;
        DeviceWatch watch({sim.path(), {}}, facts);
        QSignalSpy returned(&watch, &PortReturn::returned);
        QTest::qWait(200);
        QVERIFY(returned.isEmpty());
        QVERIFY(!watch.looksNowAndThen());
        QVERIFY(sim.replug());
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 2000);
        QCOMPARE(returned[0][0].toString(), sim.path());
        // gone and back once more: it told once, and tells no more
        sim.unplug();
        QVERIFY(sim.replug());
        QTest::qWait(200);
        QCOMPARE(returned.size(), 1);
        QVERIFY(watch.folders().isEmpty());
    }

    // Something else at the path is not the device: a file, a folder, a pipe, a device that is
    // no terminal, a link to nothing. The terminal in its place is.
    void onlyATerminalCounts_data() {
        QTest::addColumn<QString>("what");
        for (const char* what :
             {"a file", "a folder", "a named pipe", "a link to /dev/null", "a link to nothing"})
            QTest::newRow(what) << QString(what);
    }
    void onlyATerminalCounts() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString path = dir.filePath("ttyBox");
        SystemFacts facts;
        DeviceWatch watch({path, {}}, facts);
        QSignalSpy returned(&watch, &PortReturn::returned);
        putThere(what, path);
        QTest::qWait(200);
        QVERIFY(returned.isEmpty());
        removeThere(path);
        Pty pty;
        QVERIFY(QFile::link(terminalOf(pty), path));
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 2000);
        QCOMPARE(returned[0][0].toString(), path);
    }

    // A device that is there when the watch begins is told on the next turn of the event loop,
    // once the one who made the watch listens.
    void alreadyThere() {
        Pty pty;
        SystemFacts facts;
        DeviceWatch watch({pty.slavePath(), {}}, facts);
        QSignalSpy returned(&watch, &PortReturn::returned);
        QVERIFY(returned.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 1000);
    }

    // A folder that held only the device's name goes with it (as /dev/serial/by-id when the
    // last adapter is pulled): the nearest folder that is there is watched, and the device is
    // found when the folder and its name come back.
    void itsFolderComesBackWithIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("serial/by-id/usb-Zelk_Box_A123-if00");
        SystemFacts facts;
        DeviceWatch watch({path, {}}, facts);
        QSignalSpy returned(&watch, &PortReturn::returned);
        QCOMPARE(watch.folders(), QStringList{QDir::cleanPath(dir.path())});
        QVERIFY(QDir(dir.path()).mkpath("serial/by-id"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.folders(), QStringList{QFileInfo(path).path()}, 2000);
        Pty pty;
        QVERIFY(QFile::link(terminalOf(pty), path));
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 2000);
    }

    // A USB adapter comes back at another path: known by its serial number, read when its port
    // opened. The port's number follows it, and the number that named the new path takes the
    // old one. An adapter with another serial number is not it.
    void theAdapterAtAnotherPath() {
        QTemporaryDir dir;
        const QString usb0 = dir.filePath("ttyUSB0");
        const QString usb1 = dir.filePath("ttyUSB1");
        const QString usb2 = dir.filePath("ttyUSB2");
        auto first = std::make_unique<Pty>();
        QVERIFY(QFile::link(terminalOf(*first), usb0));
        FakeSystemFacts facts;
        facts.devices = dir.path();
        facts.systemDevices = {usb0, usb1, usb2};
        facts.serialNumbers[terminalOf(*first)] = "A123";
        AnyComPort port(PortMap({usb0, usb1}, false), &facts);
        QCOMPARE(port.setCommPort(1), 0);
        QCOMPARE(port.open(), 0);
        port.close();
        first.reset(); // pulled
        QVERIFY(QFile::remove(usb0));

        const std::unique_ptr<PortReturn> watch = port.directory().watchReturn(1);
        QVERIFY(watch);
        QSignalSpy returned(watch.get(), &PortReturn::returned);
        Pty other;
        facts.serialNumbers[terminalOf(other)] = "B456";
        QVERIFY(QFile::link(terminalOf(other), usb2));
        QTest::qWait(200);
        QVERIFY(returned.isEmpty());
        Pty same;
        facts.serialNumbers[terminalOf(same)] = "A123";
        QVERIFY(QFile::link(terminalOf(same), usb1));
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 2000);
        QCOMPARE(returned[0][0].toString(), usb1);
        QCOMPARE(port.directory().deviceName(1), usb1);
        QCOMPARE(port.directory().deviceName(2), usb0);
        // and port 1 opens the adapter where it is now
        QCOMPARE(port.open(), 0);
        QVERIFY(port.isOpen());
        port.output("I\r");
        QCOMPARE(same.read(), QByteArray("I\r"));
    }

    // A port behind the network has no device that comes back: nothing is offered.
    void aNetworkPortIsNotWatched() {
        AnyComPort port(PortMap({"rfc2217://127.0.0.1:4001", "socket://127.0.0.1:4002"}, false));
        QVERIFY(!port.directory().watchReturn(1));
        QVERIFY(!port.directory().watchReturn(2));
        QVERIFY(!port.directory().watchReturn(3)); // no port at all
    }

    // While it waits, the watch sleeps: over seconds it costs no more processor time than the
    // kernel can count (a tick is 10 ms), where looking every 10 ms would cost several.
    void waitingCostsNothing() {
        QTemporaryDir dir;
        const SystemFacts facts; // an adapter's number: the system's devices are watched too
        DeviceWatch watch({dir.filePath("ttyBox"), "A123"}, facts);
        QSignalSpy returned(&watch, &PortReturn::returned);
        QTest::qWait(50); // its first look
        QCOMPARE(watch.folders().size(), 2);
        QVERIFY(!watch.looksNowAndThen());
        const double before = cpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        const double used = cpuSeconds() - before;
        qInfo("waiting 3 s cost %.3f s of processor time", used);
        QVERIFY2(used <= 0.02, qPrintable(QString::number(used)));
        QVERIFY(returned.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDeviceWatch)
#include "tst_devicewatch.moc"
