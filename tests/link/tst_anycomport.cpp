// The program's comm port with both kinds of port behind its numbers: serial devices on
// pseudo-terminals and ports behind the network on servers in this process. Which number is
// which, the traffic log through it, and the probing of network ports in the background.
#include "link/anycomport.h"
#include "link/devicediagnosis.h"
#include "link/netkind.h"
#include "link/portlisting.h"
#include "link/trafficlog.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/openwatch.h"
#include "tests/support/link/portreading.h"
#include "tests/support/link/ptypair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
struct Outcome {
    int error;
    QString reason;
};
} // namespace

class TestAnyComPort : public QObject {
    Q_OBJECT
  private slots:
    // Addresses keep their number among the devices, in one spelling, and are never taken for
    // files: their kind is the network's.
    void thePortMapKeepsAddresses_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("network");
        QTest::newRow("RFC 2217") << "rfc2217://box.local:4001"
                                  << "rfc2217://box.local:4001" << true;
        QTest::newRow("raw, any case, trailing slash") << "SOCKET://10.0.0.5:23/"
                                                       << "socket://10.0.0.5:23" << true;
        QTest::newRow("IPv6") << "rfc2217://[::1]:4001"
                              << "rfc2217://[::1]:4001" << true;
        QTest::newRow("a relative path") << "ttyBox" << QDir::current().filePath("ttyBox") << false;
    }
    void thePortMapKeepsAddresses() {
        QFETCH(QString, given);
        QFETCH(QString, path);
        QFETCH(bool, network);
        const AnyComPort port(PortMap({"/dev/null", given}, false));
        QCOMPARE(port.directory().deviceName(2), path);
        QCOMPARE(port.directory().probedInBackground(2), network);
        QCOMPARE(port.directory().unreachableIsNoLoss(2), network);
        QVERIFY(!port.directory().probedInBackground(1));
        QVERIFY(!port.directory().unreachableIsNoLoss(1));
        QVERIFY(!port.directory().probedInBackground(3)); // no port at all
    }

#ifdef Q_OS_WIN
    // On Windows the COM ports follow the ports given, as the system's devices do elsewhere:
    // none is out of reach.
    void theComPortsFollowTheGivenPorts() {
        const PortMap map({"rfc2217://box:4001", "COM7"}, true);
        QCOMPARE(map.path(1), QString("rfc2217://box:4001"));
        QCOMPARE(map.path(2), QString("COM7"));
        QCOMPARE(map.path(3), QString("COM1"));
        QCOMPARE(map.path(4), QString("COM2"));
        QCOMPARE(PortMap({}, true).path(3), QString("COM3"));
    }
#endif

    // One port, either kind by number: each opens, sends, receives and closes as its kind does,
    // and the program cannot change the number while one is open.
    void eachNumberIsItsKind() {
        Pty pty;
        CountingServer server;
        AnyComPort port(PortMap({pty.slavePath(), server.address()}, false));
        QSignalSpy notified(&port, &ComPort::onComm);
        QVERIFY(!port.directory().probedInBackground(1));
        QVERIFY(port.directory().probedInBackground(2));
        QCOMPARE(port.directory().deviceName(2), server.address());
        QCOMPARE(port.directory().deviceDescriptions({2, 1}), (QStringList{"im Netz, TCP", ""}));

        QCOMPARE(port.setCommPort(1), 0);
        QCOMPARE(port.open(), 0);
        QCOMPARE(port.output("to the terminal"), 0);
        QCOMPARE(pty.read(), QByteArray("to the terminal"));
        pty.write("A");
        QVERIFY(notified.wait(2000));
        QCOMPARE(readAll(port), QString("A"));
        QCOMPARE(port.setCommPort(2), int(ComPort::PortInUse));
        QCOMPARE(port.commPort(), int16_t(1));
        port.close();
        QCOMPARE(server.connections(), 0);

        QCOMPARE(port.setCommPort(2), 0);
        QCOMPARE(port.commPort(), int16_t(2));
        QCOMPARE(port.open(), 0);
        QVERIFY(port.isOpen());
        QCOMPARE(port.output("to the server"), 0);
        QTRY_COMPARE(server.received(), QByteArray("to the server"));
        server.client()->write("B");
        QVERIFY(notified.wait(2000));
        QCOMPARE(readAll(port), QString("B"));
        QCOMPARE(port.setCommPort(1), int(ComPort::PortInUse));
        port.close();
        QVERIFY(!port.isOpen());
        QTRY_COMPARE(server.client(), nullptr); // disconnected
        QCOMPARE(pty.readAvailable(), QByteArray());
    }

    // A recording the user starts while the port is open begins with its device, whichever
    // kind it is, and shows the line's bytes.
    void aRecordingStartedWhileOpen_data() {
        QTest::addColumn<bool>("network");
        QTest::newRow("serial") << false;
        QTest::newRow("network") << true;
    }
    void aRecordingStartedWhileOpen() {
        QFETCH(bool, network);
        Pty pty;
        CountingServer server;
        const QString device = network ? server.address() : pty.slavePath();
        AnyComPort port(PortMap({device}, false));
        QCOMPARE(port.open(), 0);
        QCOMPARE(port.output("before"), 0);
        QTemporaryDir dir;
        TrafficLog log(dir.filePath("traffic.log"));
        QVERIFY(log.open(TrafficLog::Start::Recording));
        port.setTrafficLog(&log);
        QCOMPARE(port.output("I\r"), 0);
        port.setTrafficLog(nullptr);
        QCOMPARE(port.output("after"), 0);
        port.close();
        QCOMPARE(untimedLines(dir.filePath("traffic.log")),
                 (QStringList{"-- Mitschnitt begonnen",
                              QString::fromUtf8("-- Com 1 ist geöffnet: ") + device, "tx I<CR>"}));
    }

    // The network ports are listed at once and probed all together in the background, each
    // with one connection, while the serial devices are opened one after the other as before.
    // Each outcome comes when it is known, and the record tells the overview.
    void networkPortsAreProbedInTheBackground() {
        Pty first, second;
        CountingServer listening;
        DeafPort deaf;
        const QString refused = QStringLiteral("rfc2217://127.0.0.1:%1").arg(closedPort());
        const QString noAnswer = QStringLiteral("socket://127.0.0.1:%1").arg(deaf.port());
        AnyComPort port(
            PortMap({first.slavePath(), noAnswer, refused, listening.address(), second.slavePath()},
                    false));
        port.setOpenTimeout(std::chrono::milliseconds(1000));
        QMap<int, Outcome> outcomes;
        connect(&port.directory(), &PortDirectory::probed, this,
                [&](int16_t n, int error, const QString& reason) {
                    QVERIFY2(!outcomes.contains(n), "each port's outcome comes once");
                    outcomes.insert(n, {error, reason});
                });
        OpenWatch watch({first.slavePath(), second.slavePath()});
        FakeMessageBoxes messages;
        QElapsedTimer clock;
        clock.start();
        const PortListing listing = PortListing::probe(port, port.directory(), messages);
        QCOMPARE(watch.opens(), (QStringList{first.slavePath(), second.slavePath()}));
        QCOMPARE(listing.listed.size(), 5);
        QCOMPARE(listing.probing(), (QList<int16_t>{2, 3, 4}));
        QCOMPARE(listening.connections(), 0); // listing connects to nothing
        port.directory().probeInBackground(listing.probing());
        port.directory().probeInBackground(
            listing.probing()); // asked again meanwhile: still once each
        QVERIFY2(clock.elapsed() < 500, "probing must not wait for the network");

        QTRY_COMPARE(outcomes.size(), 2); // the quick ones first
        QCOMPARE(outcomes.value(3).error, int(ComPort::PortNotFound));
        QCOMPARE(outcomes.value(3).reason, QString("Verbindung abgelehnt"));
        QCOMPARE(outcomes.value(4).error, 0);
        QVERIFY(port.directory().probing(2));
        QTRY_COMPARE(outcomes.size(), 3);
        QCOMPARE(outcomes.value(2).error, int(ComPort::PortNotFound));
        QCOMPARE(outcomes.value(2).reason, QString("keine Antwort"));
        QVERIFY2(clock.elapsed() < 1900, "the probes run at the same time");
        QCOMPARE(listening.connections(), 1);
        QTRY_COMPARE(listening.client(), nullptr); // closed again at once
        QCOMPARE(watch.opens(), QStringList());    // the devices were left alone

        const QList<DeviceDiagnosis::State> states = {DeviceDiagnosis::State::Missing,
                                                      DeviceDiagnosis::State::Missing,
                                                      DeviceDiagnosis::State::Usable};
        for (int n = 2; n <= 4; ++n) {
            const DeviceDiagnosis d =
                NetKind::diagnosis(port.directory().deviceName(n), port.openRecord());
            QCOMPARE(d.state, states[n - 2]);
            QCOMPARE(d.summary(), n == 4 ? QString("nutzbar") : outcomes.value(n).reason);
        }
        QCOMPARE(NetKind::diagnosis(refused, port.openRecord()).explanation(),
                 refused + QString::fromUtf8(": Der Rechner lehnt die Verbindung ab – an diesem "
                                             "Port nimmt kein Server Verbindungen an."));
        QCOMPARE(NetKind::diagnosis("socket://127.0.0.1:9", port.openRecord()).summary(),
                 QString::fromUtf8("noch nicht geprüft"));
    }

    // Connecting to a port while its probe is under way: the probe gives way, and the open
    // gets the port even from a server that takes one client at a time and has not let go of
    // the probe yet. Its outcome stands for the probe's.
    void anOpenDuringItsProbe_data() {
        QTest::addColumn<QString>("probe"); // how far the probe has come
        QTest::newRow("connecting") << "connecting";
        QTest::newRow("connected") << "connected";
        QTest::newRow("no answer") << "deaf";
    }
    void anOpenDuringItsProbe() {
        QFETCH(QString, probe);
        CountingServer server(true);
        DeafPort deaf;
        const bool reachable = probe != "deaf";
        const QString address =
            reachable ? server.address() : QStringLiteral("socket://127.0.0.1:%1").arg(deaf.port());
        AnyComPort port(PortMap({address}, false));
        port.setOpenTimeout(std::chrono::milliseconds(1000));
        QList<Outcome> outcomes;
        connect(&port.directory(), &PortDirectory::probed, this,
                [&](int16_t, int error, const QString& reason) {
                    outcomes.append({error, reason});
                });
        port.directory().probeInBackground({1});
        if (probe == "connected") QTRY_COMPARE(server.connections(), 1);
        QVERIFY(port.directory().probing(1));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(port.open(), reachable ? 0 : int(ComPort::PortNotFound));
        QVERIFY2(clock.elapsed() < 1700, "one wait, not the probe's and then the open's");
        QVERIFY(!port.directory().probing(1));
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].error, reachable ? 0 : int(ComPort::PortNotFound));
        QCOMPARE(outcomes[0].reason, reachable ? QString() : QString("keine Antwort"));
        if (reachable) {
            QCOMPARE(port.output("x"), 0);
            QTRY_COMPARE(server.received(), QByteArray("x")); // the port is the one it holds
        }
        QTest::qWait(100);
        QCOMPARE(outcomes.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAnyComPort)
#include "tst_anycomport.moc"
