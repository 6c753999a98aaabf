// Connecting, searching and disconnecting step by step: the states the connect sequence reports,
// with the messages among them, against simulated boxes on a fake port.
#include "tests/support/box/boxrig.h"
#include "tests/support/box/scenarios.h"

#include <QTest>
#include <QTimer>

namespace {
using Errors = QMap<int, int>; // port -> error number of its next opens

const QString kSearching = QStringLiteral("attempting: Box wird gesucht!");
const QString kTesting =
    QStringLiteral("attempting: Das Format der Box wird getestet, bitte warten!");
const QString kFailed = QString::fromUtf8(
    "unconnected: Überprüfen Sie, ob die Box angeschlossen und eingeschaltet ist und schließen "
    "Sie andere Progamme, die auf die Schnittstelle zugreifen! Anschließend versuchen Sie es "
    "erneut.");
const QString kDisconnected = QStringLiteral("unconnected: Verbindung zur Box ist beendet!");
const QString kBack = QString::fromUtf8("unconnected: Box wieder da – neu verbinden");
const QString kNoBox = QStringLiteral("message Box Suche: Es wurde keine Box gefunden!");
const QString kGone = QString::fromUtf8(
    "message ComPort 1 Fehler: Com 1 ist nicht mehr verfügbar!\r Bitte schließen Sie die Box "
    "wieder an!");

// What the window shows unconnected, once it was connected: Verbinden usable while a port is
// chosen, the example buttons off and their results empty, the frames off, the composer hidden.
void verifyUnconnected(const ConnectionState& s, bool portChosen) {
    QCOMPARE(s.phase, ConnectionState::Unconnected);
    QCOMPARE(s.connectEnabled, portChosen);
    QCOMPARE(s.connectCaption, QString("Verbindung zur Box herstellen!"));
    QVERIFY(s.portChoiceEnabled);
    QVERIFY(!s.examplesEnabled);
    QCOMPARE(s.exampleResults, decltype(s.exampleResults){});
    QVERIFY(!s.commandFramesEnabled);
    QVERIFY(!s.composerShown);
}
} // namespace

class TestConnector : public QObject {
    Q_OBJECT
  private slots:
    // The shared scenarios: the states the box logic reports, the messages among them, and
    // what went over the line.
    void scenarios_data() { addConnectScenarios(); }
    void scenarios() {
        QFETCH(ConnectScenario, scenario);
        BoxRig rig;
        scenario.plugInto(rig.port);
        if (scenario.secondClick)
            QTimer::singleShot(0, [&] {
                QVERIFY(!rig.shown().portChoiceEnabled); // the list stays put during the attempt
                rig.box.connector().Verbinden_Click();
            });
        rig.connectVia(scenario.entry);

        QStringList expected{kSearching};
        if (scenario.foundOn && !scenario.zelk()) expected << kTesting;
        for (const QString& m : scenario.messages)
            expected << "message " + m;
        expected << (scenario.foundOn ? "connected: " + scenario.status() : kFailed);
        QCOMPARE(rig.record.lines, expected);
        for (auto it = scenario.sent.cbegin(); it != scenario.sent.cend(); ++it)
            QCOMPARE(rig.port.sentTo.value(it.key()), it.value());
        QCOMPARE(rig.state.BoxMode, scenario.mode);
        QCOMPARE(rig.port.isOpen(), scenario.foundOn > 0);
        QCOMPARE(rig.ports.fills, scenario.portStaysChosen() ? 0 : 1);

        const ConnectionState& s = rig.shown();
        if (!scenario.foundOn) {
            // Verbinden stays usable while the chosen entry is still shown
            QCOMPARE(s.phase, ConnectionState::Unconnected);
            QCOMPARE(s.connectEnabled, scenario.portStaysChosen());
            QVERIFY(s.portChoiceEnabled);
            QVERIFY(!s.examplesEnabled && !s.commandFramesEnabled);
            return;
        }
        QCOMPARE(s.phase, ConnectionState::Connected);
        QCOMPARE(s.port, int16_t(scenario.foundOn));
        QCOMPARE(rig.port.commPort(), int16_t(scenario.foundOn));
        QCOMPARE(s.boxIdent, scenario.ident);
        QCOMPARE(s.boxMode, scenario.mode);
        QCOMPARE(s.boxFormat, scenario.boxFormat);
        QVERIFY(s.connectEnabled);
        QCOMPARE(s.connectCaption, QString("Verbindung zur Box beenden!"));
        QVERIFY(!s.portChoiceEnabled);
        QCOMPARE(QStringList(s.exampleCaptions.begin(), s.exampleCaptions.end()),
                 scenario.captions());
        QVERIFY(s.examplesEnabled && s.commandFramesEnabled);
        QCOMPARE(s.composerShown, scenario.zelk());
        if (!scenario.thenDisconnect) return;

        rig.box.examples().Anf_Click(0);
        QCOMPARE(rig.shown().exampleResults[0], scenario.ident);
        rig.record.lines.clear();
        rig.box.connector().Verbinden_Click();
        QVERIFY(!rig.port.isOpen());
        QCOMPARE(rig.record.lines, QStringList{kDisconnected});
        verifyUnconnected(rig.shown(), scenario.portStaysChosen());
        QCOMPARE(rig.state.BoxMode, scenario.mode); // what was learnt stays
        QCOMPARE(rig.state.BoxIdent, scenario.ident);
        // the next click connects again, where a port is still chosen
        if (!scenario.portStaysChosen()) return;
        rig.record.lines.clear();
        rig.box.connector().Verbinden_Click();
        QVERIFY(rig.port.isOpen());
        QCOMPARE(rig.record.lines.first(), kSearching);
    }

    // Each step reports a state whose phase matches what the user may do then.
    void phasesOfAnAttempt() {
        BoxRig rig;
        rig.plug(1, BoxModel::Kind::WithCr);
        rig.connectVia("Com 1");
        QList<ConnectionState::Phase> phases;
        for (const ConnectionState& s : rig.record.states)
            if (phases.isEmpty() || phases.last() != s.phase) phases << s.phase;
        QCOMPARE(phases, (QList<ConnectionState::Phase>{ConnectionState::Attempting,
                                                        ConnectionState::Connected}));
        // While the attempt runs Verbinden and the port field are off.
        for (const ConnectionState& s : rig.record.states)
            if (s.phase == ConnectionState::Attempting)
                QVERIFY(!s.connectEnabled && !s.portChoiceEnabled);
    }

    void aBoxThatAnswersOnlyTheSecondIdentification() {
        BoxRig rig;
        rig.plug(1, BoxModel::Kind::Silent);
        // it wakes up once the first identification is over
        QTimer wake;
        QObject::connect(&wake, &QTimer::timeout, [&] {
            if (rig.port.sentTo.value(1) == "I\r") rig.port.boxes[1].kind = BoxModel::Kind::WithCr;
        });
        wake.start(0);
        rig.connectVia("Com 1");
        QCOMPARE(rig.port.sentTo.value(1), QString("I\rI\r1\r"));
        QVERIFY(rig.port.isOpen());
        QVERIFY(rig.messages.shown.isEmpty());
        QCOMPARE(rig.shown().status, QString("MUX-8 V3.2 an Com 1 gefunden, Format: MUX10"));
    }

    void noBoxNamesTheDevice() {
        BoxRig rig;
        rig.port.openErrors[1] = 0; // opens, nothing answers
        rig.connectVia("Com 1");
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        QCOMPARE(rig.messages.shown[0].detail,
                 QString::fromUtf8("/dev/fake1 ließ sich öffnen, aber keine Box hat auf die "
                                   "Kennungsabfrage geantwortet."));
    }

    void onePortErrors_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("flags");
        QTest::newRow("M2: the port does not exist")
            << 8002
            << QString::fromUtf8("message ComPort 1 Fehler: ComPort 1 ist nicht vorhanden!\r\r"
                                 "Bitte schließen Sie erst die Box an den PC an!   ")
            << 0x30;
        QTest::newRow("M3: another program holds it")
            << 8005
            << QString::fromUtf8("message ComPort 1 Fehler: ComPort 1 ist bereits geöffnet!\r\r"
                                 "Bitte schließen Sie das Programm, welches auf Com 1 zugreift!   ")
            << 0x30;
        QTest::newRow("M4: any other error")
            << 8010
            << QString::fromUtf8("message ComPort 1 Fehler: Es ist Fehler Nr. 8010 beim Öffnen von "
                                 "ComPort 1 aufgetreten!   ")
            << 0x10;
    }
    void onePortErrors() {
        QFETCH(int, error);
        QFETCH(QString, message);
        QFETCH(int, flags);
        BoxRig rig;
        rig.plug(1, BoxModel::Kind::WithCr);
        rig.port.openErrors[1] = error;
        rig.port.failureDetails[1] = "was das System sagt";
        rig.connectVia("Com 1");
        QCOMPARE(rig.record.lines, (QStringList{kSearching, message, kFailed}));
        QCOMPARE(rig.messages.shown[0].flags, flags);
        QCOMPARE(rig.messages.shown[0].detail, QString("was das System sagt"));
        QCOMPARE(rig.port.sentTo.value(1), QString());
        QVERIFY(rig.shown().connectEnabled); // "Com 1" is still chosen
    }

    void searchMessages_data() {
        QTest::addColumn<int>("listed");        // ports 1 to n open while the list is made
        QTest::addColumn<Errors>("openErrors"); // for the attempts after it
        QTest::addColumn<int>("boxOn");         // 0: none
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("foundOn"); // 0: no box
        auto m5 = [](int port) {
            return QString::fromUtf8("message ComPort %1 Fehler: ComPort %1 ist bereits geöffnet!"
                                     "\r\rWenn die Box an Com %1 angeschlossen ist, schließen\rSie "
                                     "jetzt das Programm, welches auf Com %1 zugreift!   ")
                .arg(port);
        };
        QTest::newRow("M5, Ignore goes on to the next port")
            << 2 << Errors{{1, 8005}} << 2 << QList<int>{5} << QStringList{m5(1)} << 2;
        QTest::newRow("M5, Abort ends the search, without M8")
            << 2 << Errors{{1, 8005}} << 2 << QList<int>{3} << QStringList{m5(1)} << 0;
        QTest::newRow("M5, Retry tries the same port again")
            << 2 << Errors{{1, 8005}} << 2 << QList<int>{4, 4, 5}
            << QStringList{m5(1), m5(1), m5(1)} << 2;
        QTest::newRow("M5, Ignore on the last entry ends without M8")
            << 2 << Errors{{2, 8005}} << 0 << QList<int>{5} << QStringList{m5(2)} << 0;
        QTest::newRow("M6, a listed port is gone: the search ends")
            << 3 << Errors{{2, 8002}} << 3 << QList<int>{}
            << QStringList{QString::fromUtf8(
                   "message ComPort 2 Fehler: ComPort 2 ist nicht mehr vorhanden!\r\rBitte "
                   "schließen Sie erst die Box an den PC an\rund aktualisieren Sie anschließend "
                   "die ComPort-Liste!   ")}
            << 0;
        QTest::newRow("M7, any other error: the search ends")
            << 2 << Errors{{1, 8010}} << 2 << QList<int>{}
            << QStringList{QString::fromUtf8("message ComPort 1 Fehler: Fehler Nr. 8010 ist beim "
                                             "Öffnen von ComPort 1 aufgetreten!   ")}
            << 0;
        QTest::newRow("M8, no box on any port")
            << 2 << Errors{} << 0 << QList<int>{} << QStringList{kNoBox} << 0;
        QTest::newRow("M8, no port at all")
            << 0 << Errors{} << 0 << QList<int>{} << QStringList{kNoBox} << 0;
    }
    void searchMessages() {
        QFETCH(int, listed);
        QFETCH(Errors, openErrors);
        QFETCH(int, boxOn);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, messages);
        QFETCH(int, foundOn);
        BoxRig rig;
        for (int port = 1; port <= listed; ++port)
            rig.port.openErrors[port] = 0;
        if (boxOn) rig.plug(boxOn, BoxModel::Kind::WithCr);
        // Making the list opens every port number once, the last one 99: the errors of the
        // attempts come after it.
        rig.port.beforeOpen = [&, done = false](int port) mutable {
            if (done || port != 99) return;
            done = true;
            for (auto it = openErrors.cbegin(); it != openErrors.cend(); ++it)
                rig.port.openErrors[it.key()] = it.value();
        };
        rig.messages.answers = answers;
        rig.connectVia("Box suchen");
        QCOMPARE(rig.record.only({"message"}), messages);
        for (const auto& shown : rig.messages.shown)
            if (shown.text.contains("bereits")) QCOMPARE(shown.flags, 0x242);
        QCOMPARE(rig.port.isOpen(), foundOn > 0);
        if (foundOn) {
            QCOMPARE(rig.port.commPort(), int16_t(foundOn));
            QCOMPARE(rig.shown().phase, ConnectionState::Connected);
        } else {
            QCOMPARE(rig.record.lines.last(), kFailed);
            QVERIFY(!rig.shown().connectEnabled); // a search leaves no entry chosen
        }
        if (listed == 3) QCOMPARE(rig.port.sentTo.value(3), QString()); // not tried after M6
    }

    // Ports behind the network that cannot be reached, or serve no box, are passed by with their
    // reason, as the list leaves them out; the search goes on and finds the box behind them. A
    // vanished device still ends it (M6, above).
    void searchPassesNetworkPortsThatCannotBeReached_data() {
        QTest::addColumn<int>("boxOn"); // 0: none
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("detail"); // of M8
        QTest::newRow("the box behind them") << 3 << QStringList() << "";
        QTest::newRow("no box")
            << 0 << QStringList{kNoBox}
            << "Nicht erreicht:\rCom 1: /dev/fake1: nicht da\rCom 2: /dev/fake2: Telnet";
    }
    void searchPassesNetworkPortsThatCannotBeReached() {
        QFETCH(int, boxOn);
        QFETCH(QStringList, messages);
        QFETCH(QString, detail);
        BoxRig rig;
        rig.directory.inBackground = {1, 2};
        rig.port.failureDetails = {{1, "fake1: refused"}, {2, "fake2: Telnet"}};
        rig.port.failureReasons = {{1, "nicht da"}, {2, "Telnet"}};
        rig.port.beforeOpen = [&](int port) {
            if (port == 2) rig.port.openErrors[2] = 8012;
        };
        if (boxOn) rig.plug(boxOn, BoxModel::Kind::WithCr);
        rig.connectVia("Box suchen");
        QCOMPARE(rig.record.only({"message"}), messages);
        QCOMPARE(rig.ports.leftOut, (QStringList{"Com 1: nicht da [fake1: refused]",
                                                 "Com 2: Telnet [fake2: Telnet]"}));
        QCOMPARE(rig.port.isOpen(), boxOn > 0);
        if (boxOn) QCOMPARE(rig.port.commPort(), int16_t(boxOn));
        if (!boxOn) QCOMPARE(rig.messages.shown[0].detail, detail);
    }

    // The search walks the list once the probes in the background have ended: a port whose
    // probe takes it out of the list is not tried.
    void searchWaitsForTheProbes() {
        BoxRig rig;
        rig.directory.inBackground = {1};
        rig.plug(2, BoxModel::Kind::WithCr);
        bool triedOne = false;
        rig.port.beforeOpen = [&](int port) {
            if (port == 99) rig.ports.probes = {1}; // the list stands: port 1's probe starts
            if (port == 1) triedOne = true;
        };
        QTimer::singleShot(0, [&] { rig.ports.probeEnds(1); }); // at the next turn of events
        rig.connectVia("Box suchen");
        QVERIFY(rig.port.isOpen());
        QCOMPARE(rig.port.commPort(), int16_t(2));
        QVERIFY(!triedOne);
        QVERIFY(rig.ports.leftOut.isEmpty());
    }

    void searchWithoutABoxNamesThePortsAsked() {
        BoxRig rig;
        rig.port.openErrors = {{1, 0}, {2, 0}};
        rig.connectVia("Box suchen");
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].detail,
                 QString("Ohne Antwort gefragt:\rCom 1: /dev/fake1\rCom 2: /dev/fake2"));
    }

    // The adapter is pulled while an example waits for its reply: one message, and the view
    // shows itself unconnected; the example shows no result.
    void portLostDuringAnExample() {
        BoxRig rig;
        rig.plug(1, BoxModel::Kind::WithCr);
        rig.connectVia("Com 1");
        rig.port.boxes[1].kind = BoxModel::Kind::Silent;
        rig.record.lines.clear();
        QTimer::singleShot(0, [&] {
            rig.port.openErrors.remove(1);
            rig.port.failLine();
        });
        rig.box.examples().Anf_Click(2);
        QCOMPARE(rig.record.lines, (QStringList{kGone, kDisconnected}));
        verifyUnconnected(rig.shown(), true);
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.state.Idle);
        QVERIFY(rig.box.exchange().portLost());
        // later exchanges send nothing and show nothing, until the next connect attempt
        rig.record.lines.clear();
        const qsizetype before = rig.record.states.size();
        rig.box.examples().Anf_Click(0);
        QVERIFY(rig.record.lines.isEmpty());
        QCOMPARE(rig.record.states.size(), before + 1); // its result emptied, and nothing after
        QCOMPARE(rig.shown().exampleResults[0], QString());
        QCOMPARE(rig.messages.shown.size(), 1);
    }

    // The device goes while it is asked for its identification: the recovery's one message.
    // One port ends there; a search goes on with the next port, as for a port without a box,
    // and says nothing more of the lost one.
    void portLostDuringAnAttempt_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("boxOn"); // 0: none
        QTest::newRow("one port") << "Com 1" << 2;
        QTest::newRow("a search, the box on the next port") << "Box suchen" << 2;
        QTest::newRow("a search, no box after it") << "Box suchen" << 0;
    }
    void portLostDuringAnAttempt() {
        QFETCH(QString, entry);
        QFETCH(int, boxOn);
        BoxRig rig;
        rig.port.openErrors[1] = 0;
        if (boxOn) rig.plug(boxOn, BoxModel::Kind::WithCr);
        // while port 1 is asked for its identification, its device goes
        QTimer gone;
        QObject::connect(&gone, &QTimer::timeout, [&] {
            if (rig.port.isOpen() && rig.port.commPort() == 1 &&
                !rig.port.sentTo.value(1).isEmpty()) {
                gone.stop();
                rig.port.openErrors.remove(1);
                rig.port.failLine();
            }
        });
        gone.start(0);
        rig.connectVia(entry);
        QCOMPARE(rig.record.only({"message"}), QStringList{kGone}); // no M1 or M8 after it
        if (entry == "Com 1" || boxOn == 0) {
            QCOMPARE(rig.record.lines.last(), kFailed);
            QVERIFY(!rig.port.isOpen());
            QCOMPARE(rig.port.sentTo.value(2), QString()); // nothing else was tried
            return;
        }
        QVERIFY(rig.port.isOpen());
        QCOMPARE(rig.port.commPort(), int16_t(2));
        QCOMPARE(rig.state.BoxMode, QString("mitCR"));
        QCOMPARE(rig.shown().phase, ConnectionState::Connected);
        QVERIFY(!rig.box.exchange().portLost());
        QVERIFY(rig.directory.watches.isEmpty()); // the attempt's port is not watched
    }

    // The lost port's device comes back: the view offers to connect again, and a click on the
    // status line or on Verbinden connects to that port again; after a search, when the port
    // field names no port, without searching again.
    void aLostPortComesBack_data() {
        QTest::addColumn<QString>("entry"); // how the box was connected
        QTest::addColumn<QString>("click"); // the status line, or Verbinden
        QTest::newRow("a click on the status line") << "Com 1"
                                                    << "status";
        QTest::newRow("Verbinden") << "Com 1"
                                   << "Verbinden";
        QTest::newRow("Verbinden after a search") << "Box suchen"
                                                  << "Verbinden";
    }
    void aLostPortComesBack() {
        QFETCH(QString, entry);
        QFETCH(QString, click);
        BoxRig rig;
        rig.plug(1, BoxModel::Kind::WithCr);
        rig.connectVia(entry);
        QVERIFY(rig.port.isOpen());
        const ConnectionState connected = rig.shown();
        const int fills = rig.ports.fills;
        rig.record.lines.clear();
        rig.port.openErrors.remove(1); // pulled while nothing is asked
        rig.port.failLine();
        QCOMPARE(rig.record.lines, (QStringList{kGone, kDisconnected}));
        QVERIFY(rig.shown().portLost);
        QVERIFY(!rig.shown().reconnectOffered);
        QCOMPARE(rig.shown().connectEnabled, entry == "Com 1");
        rig.box.connector().reconnect(); // nothing before the device is back
        QCOMPARE(rig.record.lines.size(), 2);

        rig.port.openErrors[1] = 0;
        QVERIFY(rig.directory.bringBack(1));
        QCOMPARE(rig.record.lines.last(), kBack);
        QVERIFY(rig.shown().reconnectOffered);
        QVERIFY(rig.shown().connectEnabled);
        QCOMPARE(rig.box.connector().returnedPort(), int16_t(1));
        rig.record.lines.clear();
        if (click == "status")
            rig.box.connector().reconnect();
        else
            rig.box.connector().Verbinden_Click();
        QCOMPARE(rig.record.lines,
                 (QStringList{kSearching, kTesting, "connected: " + connected.status}));
        QVERIFY(rig.port.isOpen());
        QCOMPARE(rig.ports.fills, fills); // no search
        QVERIFY(!rig.shown().portLost);
        QVERIFY(!rig.shown().reconnectOffered);
        QCOMPARE(rig.box.connector().returnedPort(), int16_t(0));
        QCOMPARE(rig.messages.shown.size(), 1);
        rig.box.connector().reconnect(); // connected: nothing more
        QCOMPARE(rig.record.lines.size(), 3);
    }

    // Nothing is offered for a port whose kind cannot tell of its return, nor after the user
    // has tried to connect again meanwhile.
    void noOffer_data() {
        QTest::addColumn<bool>("watched");
        QTest::newRow("a port that cannot be watched") << false;
        QTest::newRow("an attempt before the return") << true;
    }
    void noOffer() {
        QFETCH(bool, watched);
        BoxRig rig;
        if (!watched) rig.directory.unwatched = {1};
        rig.plug(1, BoxModel::Kind::WithCr);
        rig.connectVia("Com 1");
        rig.port.openErrors.remove(1);
        rig.port.failLine();
        if (watched) rig.box.connector().Verbinden_Click(); // not there yet
        rig.port.openErrors[1] = 0;
        QVERIFY(!rig.directory.bringBack(1));
        rig.record.lines.clear();
        rig.box.connector().reconnect();
        QVERIFY(rig.record.lines.isEmpty());
        QVERIFY(!rig.shown().reconnectOffered);
        QVERIFY(!rig.port.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestConnector)
#include "tst_connector.moc"
