// Connecting, searching and disconnecting, end to end through the real serial layer against
// simulated boxes on pseudo-terminals.
#include "app/clicklabel.h"
#include "app/deviceoverview.h"
#include "app/eventcombo.h"
#include "app/form1.h"
#include "app/receivedisplay.h"
#include "link/anycomport.h"
#include "link/qtcomport.h"
#include "link/trafficlog.h"
#include "tests/support/app/controlchanges.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/box/scenarios.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/lockplace.h"
#include "tests/support/link/ptypair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

namespace {
const QString kGone =
    QString::fromUtf8("Com 1 ist nicht mehr verfügbar!\r Bitte schließen Sie die Box wieder an!");
const QString kFailed =
    QString::fromUtf8("Überprüfen Sie, ob die Box angeschlossen und eingeschaltet ist und "
                      "schließen Sie andere Progamme, "
                      "die auf die Schnittstelle zugreifen! Anschließend versuchen Sie es erneut.");

// A window on the program's own comm port; the ports are the given devices, in order.
struct Rig : WindowRig<AnyComPort> {
    explicit Rig(const QStringList& devices) : WindowRig(PortMap(devices, false)) {
        form.Form_Load();
    }
    // With the system's answers about devices from facts.
    Rig(const QStringList& devices, const SystemFacts& facts)
        : WindowRig(PortMap(devices, false), &facts) {
        form.Form_Load();
    }

    QString status() const { return get<QLabel>("Status1")->text(); }
    QColor statusColour() const { return get("Status1")->palette().color(QPalette::Window); }
    // Chooses an entry and clicks Verbinden; the click returns when the attempt is over.
    void connectVia(const QString& entry) {
        choose(entry);
        get<QPushButton>("Verbinden")->click();
    }
    void clickAnf(int i) { get<QPushButton>(qPrintable(QString("Anf%1").arg(i)))->click(); }
    QString beispiel(int i) const {
        return get<QLabel>(qPrintable(QString("Beispiel%1").arg(i)))->text();
    }
    bool connectedLook() const {
        return get("Frame1")->isEnabled() && get("Frame2")->isEnabled() &&
               get("Frame4")->isEnabled() && get("ClearAnzeige")->isEnabled() &&
               get("Label5")->isEnabled() && !get("ComAus")->isEnabled() &&
               get<QPushButton>("Verbinden")->text() == "Verbindung zur Box beenden!" &&
               statusColour() == QColor(128, 255, 0);
    }
    bool unconnectedLook() const {
        return !get("Frame1")->isEnabled() && !get("Frame2")->isEnabled() &&
               !get("Frame4")->isEnabled() && !get("ClearAnzeige")->isEnabled() &&
               !get("Label5")->isEnabled() && get("ComAus")->isEnabled() &&
               !get("Anf1")->isEnabled() && get("Frame5")->isHidden();
    }
};

using Sims = std::vector<std::unique_ptr<BoxSimProcess>>;
QStringList pathsOf(const Sims& sims) {
    QStringList out;
    for (const auto& s : sims)
        out << s->path();
    return out;
}
} // namespace

class TestConnect : public QObject {
    Q_OBJECT
  private slots:
    // The controls that follow the connection change in the order choosing a port, a failed
    // attempt, connecting, an example and disconnecting give.
    void controlsChangeInTheirOrder() {
        WindowRig<BoxPort, TurnClock> rig;
        rig.port.openErrors = {{1, 0}, {2, 0}}; // nothing answers on Com 2
        rig.port.boxes[1].kind = BoxModel::Kind::Zelk;
        rig.port.boxes[1].makers = 99;
        rig.form.Form_Load();
        rig.form.show();
        ControlChanges changes(&rig.form, {"Verbinden", "Status1", "ComAus", "Anf1", "Anf2", "Anf3",
                                           "Beispiel1", "Beispiel2", "Beispiel3", "Frame1",
                                           "Frame2", "Frame4", "Frame5", "ClearAnzeige", "Label5"});
        auto* verbinden = rig.get<QPushButton>("Verbinden");
        QStringList atTheMessage;
        rig.messages.whileShown = [&] { atTheMessage = changes.lines(); };
        const QString failed = QString::fromUtf8(
            "Status1: Überprüfen Sie, ob die Box angeschlossen und eingeschaltet ist und "
            "schließen Sie andere Progamme, die auf die Schnittstelle zugreifen! Anschließend "
            "versuchen Sie es erneut.");

        rig.choose("Box suchen");
        QCOMPARE(changes.lines(), QStringList{"Verbinden: Box suchen!"}); // enabled already
        changes.clear();
        rig.get<EventCombo>("ComAus")->setEditText("x");
        QCOMPARE(changes.lines(), QStringList{"Verbinden off"});
        changes.clear();
        rig.choose("Com 2");
        QCOMPARE(changes.lines(), (QStringList{"Verbinden: Box verbinden!", "Verbinden on"}));
        changes.clear();

        verbinden->click();
        QCOMPARE(atTheMessage,
                 (QStringList{"Verbinden off", "Status1: Box wird gesucht!", "ComAus off"}));
        QCOMPARE(changes.lines(),
                 atTheMessage + (QStringList{"Verbinden on", "ComAus on", failed}));
        changes.clear();

        rig.choose("Com 1");
        changes.clear();
        verbinden->click();
        QCOMPARE(
            changes.lines(),
            (QStringList{"Verbinden off", "Status1: Box wird gesucht!", "ComAus off",
                         "Verbinden on", "Verbinden: Verbindung zur Box beenden!", "Status1 colour",
                         "Status1: ZELK-MUX V2.10 an Com 1 gefunden, Format: Zelk",
                         "Anf1: Firmwareversion der Box:", "Anf2: Mitutoyo-Messmittel an Kanal 1:",
                         "Anf3: Standard Opto an Kanal 5:", "Frame5 shown",
                         // the buttons and labels of the examples come on with their frame
                         "Anf1 on", "Beispiel1 on", "Anf2 on", "Beispiel2 on", "Anf3 on",
                         "Beispiel3 on", "Frame1 on", "Frame2 on", "ClearAnzeige on", "Frame4 on",
                         "Label5 on"}));
        changes.clear();

        rig.get<QPushButton>("Anf3")->click();
        QCOMPARE(changes.lines(), QStringList{"Beispiel3: Messmittel nicht bekannt"});
        changes.clear();

        verbinden->click();
        QCOMPARE(changes.lines(),
                 (QStringList{"Verbinden: Verbindung zur Box herstellen!", "Status1 colour",
                              "Status1: Verbindung zur Box ist beendet!", "ComAus on", "Anf1 off",
                              "Anf2 off", "Anf3 off", "Beispiel3: ", "Beispiel1 off",
                              "Beispiel2 off", "Beispiel3 off", "Frame1 off", "ClearAnzeige off",
                              "Frame2 off", "Label5 off", "Frame4 off", "Frame5 hidden"}));
    }

    // The shared scenarios on the window: what its controls show while a message is open and
    // when the click is over.
    void scenarios_data() { addConnectScenarios(); }
    void scenarios() {
        QFETCH(ConnectScenario, scenario);
        WindowRig<BoxPort, TurnClock> rig;
        scenario.plugInto(rig.port);
        rig.form.Form_Load();
        auto* verbinden = rig.get<QPushButton>("Verbinden");
        auto* status = rig.get<QLabel>("Status1");
        auto looksConnected = [&] {
            return rig.get("Frame1")->isEnabled() && rig.get("Frame2")->isEnabled() &&
                   rig.get("Frame4")->isEnabled() && rig.get("ClearAnzeige")->isEnabled() &&
                   rig.get("Label5")->isEnabled() && !rig.get("ComAus")->isEnabled() &&
                   verbinden->isEnabled() && verbinden->text() == "Verbindung zur Box beenden!" &&
                   status->palette().color(QPalette::Window) == QColor(128, 255, 0);
        };
        auto looksUnconnected = [&] {
            return !rig.get("Frame1")->isEnabled() && !rig.get("Frame2")->isEnabled() &&
                   !rig.get("Frame4")->isEnabled() && !rig.get("ClearAnzeige")->isEnabled() &&
                   !rig.get("Label5")->isEnabled() && rig.get("ComAus")->isEnabled() &&
                   !rig.get("Anf1")->isEnabled() && rig.get("Frame5")->isHidden() &&
                   status->palette().color(QPalette::Window) == QColor(255, 255, 128);
        };
        // While a message of the attempt is open the window shows the attempt.
        QStringList duringMessages;
        rig.messages.whileShown = [&] {
            duringMessages << QString("%1 %2 %3")
                                  .arg(verbinden->isEnabled() ? "Verbinden on" : "Verbinden off",
                                       rig.get("ComAus")->isEnabled() ? "ComAus on" : "ComAus off",
                                       status->text());
        };
        if (scenario.secondClick) QTimer::singleShot(0, [&] { emit verbinden->clicked(); });
        rig.choose(scenario.entry);
        verbinden->click();

        QStringList shown;
        for (const auto& m : rig.messages.shown)
            shown << m.title + ": " + m.text;
        QCOMPARE(shown, scenario.messages);
        QCOMPARE(duringMessages, QStringList(scenario.messages.size(),
                                             "Verbinden off ComAus off Box wird gesucht!"));
        QCOMPARE(status->text(), scenario.status());
        if (!scenario.foundOn) {
            QVERIFY(looksUnconnected());
            QCOMPARE(verbinden->isEnabled(), scenario.portStaysChosen());
            return;
        }
        QVERIFY(looksConnected());
        for (int i = 1; i <= 3; ++i) {
            auto* anf = rig.get<QPushButton>(QString("Anf%1").arg(i));
            QCOMPARE(anf->text(), scenario.captions().at(i - 1));
            QVERIFY(anf->isEnabled());
        }
        QCOMPARE(rig.get("Frame5")->isHidden(), !scenario.zelk());
        if (!scenario.thenDisconnect) return;

        rig.get<QPushButton>("Anf1")->click();
        QCOMPARE(rig.get<QLabel>("Beispiel1")->text(), scenario.ident);
        verbinden->click();
        QVERIFY(looksUnconnected());
        QCOMPARE(status->text(), QString("Verbindung zur Box ist beendet!"));
        QCOMPARE(verbinden->text(), QString("Verbindung zur Box herstellen!"));
        QCOMPARE(verbinden->isEnabled(), scenario.portStaysChosen());
        QCOMPARE(rig.get<QLabel>("Beispiel1")->text(), QString());
    }

    void connectsToEachKind_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("onTheLine");
        QTest::addColumn<QStringList>("captions");
        const QStringList mux{
            "Firmwareversion der Box:", "Messmittel an Kanal 1:", "Messmittel an Kanal 5:"};
        QTest::newRow("without CR, short") << QStringList{"--kind", "ohnecr"} << "ohneCR"
                                           << "MUX10"
                                           << "MUX-8 V3.2"
                                           << "I1" << mux;
        QTest::newRow("without CR, long")
            << QStringList{"--kind", "ohnecr", "--format", "long"} << "ohneCR"
            << "MUX50"
            << "MUX-8 V3.2"
            << "I1" << mux;
        QTest::newRow("with CR, short, LF ends")
            << QStringList{"--kind", "mitcr", "--eol", "lf"} << "mitCR"
            << "MUX10"
            << "MUX-8 V3.2"
            << "I<CR>1<CR>" << mux;
        QTest::newRow("with CR, long, CR ends")
            << QStringList{"--kind", "mitcr", "--format", "long", "--eol", "cr"} << "mitCR"
            << "MUX50"
            << "MUX-8 V3.2"
            << "I<CR>1<CR>" << mux;
        QTest::newRow("Zelk") << QStringList{"--kind", "zelk"} << "Zelk"
                              << "Zelk"
                              << "ZELK-MUX V2.10"
                              << "I<CR>1011110000001<CR>"
                              << QStringList{
                                     "Firmwareversion der Box:", "Mitutoyo-Messmittel an Kanal 1:",
                                     "Standard Opto an Kanal 5:"};
        QTest::newRow("answers only the second identification")
            << QStringList{"--kind", "mitcr", "--ignore", "2"} << "mitCR"
            << "MUX10"
            << "MUX-8 V3.2"
            << "I<CR>I<CR>1<CR>" << mux;
        QTest::newRow("reply split over several writes")
            << QStringList{"--kind", "mitcr", "--format", "long", "--split", "3"} << "mitCR"
            << "MUX50"
            << "MUX-8 V3.2"
            << "I<CR>1<CR>" << mux;
        QTest::newRow("late identification reply lands in the CR exchange")
            << QStringList{"--kind", "ohnecr", "--delay", "350"} << "mitCR"
            << "MUX10"
            << "MUX-8 V3.2"
            << "I<CR>1<CR>" << mux;
        // A box that streams its readings is the box it is without them.
        QTest::newRow("with CR, long, streaming 100 lines a second")
            << QStringList{"--kind", "mitcr", "--format", "long", "--rate", "100"} << "mitCR"
            << "MUX50"
            << "MUX-8 V3.2"
            << "I<CR>1<CR>" << mux;
        QTest::newRow("without CR, streaming 20 lines a second")
            << QStringList{"--kind", "ohnecr", "--rate", "20"} << "ohneCR"
            << "MUX10"
            << "MUX-8 V3.2"
            << "I1" << mux;
        QTest::newRow("Zelk, its foot switch sending 5 lines a second")
            << QStringList{"--kind", "zelk", "--rate", "5"} << "Zelk"
            << "Zelk"
            << "ZELK-MUX V2.10"
            << "I<CR>1011110000001<CR>"
            << QStringList{"Firmwareversion der Box:", "Mitutoyo-Messmittel an Kanal 1:",
                           "Standard Opto an Kanal 5:"};
    }
    void connectsToEachKind() {
        QFETCH(QStringList, args);
        QFETCH(QString, mode);
        QFETCH(QString, format);
        QFETCH(QString, ident);
        QFETCH(QString, onTheLine);
        QFETCH(QStringList, captions);
        BoxSimProcess sim(args);
        QVERIFY(sim.started());
        Rig rig({sim.path()});
        rig.connectVia("Com 1");

        QVERIFY(rig.messages.shown.isEmpty());
        QCOMPARE(rig.form.state().BoxMode, mode);
        QCOMPARE(rig.form.state().BoxFormat, format);
        QCOMPARE(rig.form.state().BoxIdent, ident);
        QCOMPARE(rig.status(), ident + " an Com 1 gefunden, Format: " + format);
        QVERIFY(rig.connectedLook());
        QCOMPARE(rig.get("Frame5")->isHidden(), mode != "Zelk");
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(rig.get<QPushButton>(qPrintable(QString("Anf%1").arg(i)))->text(),
                     captions[i - 1]);
            QVERIFY(rig.get(qPrintable(QString("Anf%1").arg(i)))->isEnabled());
        }
        QVERIFY(sim.waitReceived(onTheLine));
    }

    void examples_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("onTheLine"); // after connecting
        QTest::addColumn<QStringList>("labels");
        const QString zelkLine = "1011110000001<CR>1011110001001<CR>1051110179001<CR>";
        const QString timeOut = QString::fromUtf8("Time Out, Gerät fehlt");
        QTest::newRow("Zelk") << QStringList{"--kind", "zelk"} << zelkLine
                              << QStringList{"ZELK-MUX V2.10", "01,+0012.3450", "05,+0012.3460"};
        QTest::newRow("Zelk that does not know maker 179")
            << QStringList{"--kind", "zelk", "--makers", "99"} << zelkLine
            << QStringList{"ZELK-MUX V2.10", "01,+0012.3450", "Messmittel nicht bekannt"};
        QTest::newRow("Zelk without a gauge on channel 5")
            << QStringList{"--kind", "zelk", "--gauges", "4"} << zelkLine
            << QStringList{"ZELK-MUX V2.10", "01,+0012.3450", timeOut};
        QTest::newRow("MUX10 without CR")
            << QStringList{"--kind", "ohnecr"} << "I15"
            << QStringList{"MUX-8 V3.2", "K00+0013.346", "K00+0017.347"};
        QTest::newRow("MUX10 without a gauge on channel 5")
            << QStringList{"--kind", "ohnecr", "--gauges", "4"} << "I15"
            << QStringList{"MUX-8 V3.2", "K00+0013.346", timeOut};
        QTest::newRow("MUX50 with CR")
            << QStringList{"--kind", "mitcr", "--format", "long"} << "I<CR>1<CR>5<CR>"
            << QStringList{"MUX-8 V3.2", "01  +00013.3460 mm", "05  +00017.3470 mm"};
        QTest::newRow("MUX50 without a gauge on channel 5")
            << QStringList{"--kind", "mitcr", "--format", "long", "--gauges", "4"}
            << "I<CR>1<CR>5<CR>" << QStringList{"MUX-8 V3.2", "01  +00013.3460 mm", timeOut};
    }
    void examples() {
        QFETCH(QStringList, args);
        QFETCH(QString, onTheLine);
        QFETCH(QStringList, labels);
        BoxSimProcess sim(args);
        Rig rig({sim.path()});
        rig.connectVia("Com 1");
        QVERIFY(rig.connectedLook());
        const QString before = sim.received();
        for (int i = 1; i <= 3; ++i)
            rig.clickAnf(i);
        QVERIFY(sim.waitReceived(before + onTheLine));
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(rig.beispiel(i), labels[i - 1]);
        QCOMPARE(rig.form.display().text(), QString()); // replies go to the labels only
    }

    void repliesAreShownAsPlainText() {
        BoxSimProcess sim({"--kind", "mitcr", "--ident", "<b>MUX</b>"});
        Rig rig({sim.path()});
        rig.connectVia("Com 1");
        QCOMPARE(rig.get<QLabel>("Status1")->textFormat(), Qt::PlainText);
        QVERIFY(rig.status().startsWith("<b>MUX</b> an Com 1"));
        rig.clickAnf(1);
        QCOMPARE(rig.beispiel(1), QString("<b>MUX</b>"));
        QCOMPARE(rig.get<QLabel>("Beispiel1")->textFormat(), Qt::PlainText);
    }

    void unsolicitedDataReachesTheDisplay() {
        BoxSimProcess sim({"--kind", "mitcr", "--burst", "3"});
        Rig rig({sim.path()});
        rig.connectVia("Com 1");
        QVERIFY(rig.connectedLook());
        sim.burst();
        QTRY_COMPARE(rig.form.display().text().count("\r\n"), 3);
        QVERIFY(rig.form.display().text().startsWith("K00+"));
    }

    void disconnecting() {
        BoxSimProcess sim({"--kind", "zelk", "--makers", "99"});
        Rig rig({sim.path()});
        rig.connectVia("Com 1");
        rig.clickAnf(3);
        QCOMPARE(rig.beispiel(3), QString("Messmittel nicht bekannt"));
        rig.form.display().AppendToDisplay("kept\r");

        rig.get<QPushButton>("Verbinden")->click();
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.unconnectedLook());
        QCOMPARE(rig.status(), QString("Verbindung zur Box ist beendet!"));
        QCOMPARE(rig.statusColour(), QColor(255, 255, 128));
        QCOMPARE(rig.get<QPushButton>("Verbinden")->text(),
                 QString("Verbindung zur Box herstellen!"));
        QVERIFY(rig.get("Verbinden")->isEnabled()); // "Com 1" is still chosen
        QCOMPARE(rig.beispiel(3), QString());
        QCOMPARE(rig.form.display().text(), QString("kept\r"));
        QCOMPARE(rig.form.state().BoxMode, QString("Zelk")); // what was learnt stays
        QCOMPARE(rig.form.state().BoxIdent, QString("ZELK-MUX V2.10"));
    }

    void noBoxOnOnePort() {
        BoxSimProcess sim({"--kind", "silent"});
        Rig rig({sim.path()});
        rig.connectVia("Com 1");
        QCOMPARE(rig.messages.texts(), QStringList{"Es wurde keine Box gefunden!"});
        QCOMPARE(rig.messages.shown[0].title, QString("Box Suche"));
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        QCOMPARE(rig.messages.shown[0].detail,
                 QString::fromUtf8("%1 ließ sich öffnen, aber keine Box hat auf die "
                                   "Kennungsabfrage geantwortet.")
                     .arg(sim.path()));
        QVERIFY(!rig.port.isOpen());
        QCOMPARE(rig.status(), kFailed);
        QCOMPARE(rig.statusColour(), QColor(255, 255, 128));
        QVERIFY(rig.get("Verbinden")->isEnabled());
        QVERIFY(rig.unconnectedLook());
        QCOMPARE(rig.form.state().BoxMode, QString("TO"));
        QVERIFY(sim.waitReceived("I<CR>I<CR>")); // two identifications
    }

    void searchFindsTheBoxOnALaterPortAndStops() {
        Sims sims;
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "zelk"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"}));
        Rig rig(pathsOf(sims));
        rig.connectVia("Box suchen");
        QVERIFY(rig.messages.shown.isEmpty());
        QVERIFY(rig.connectedLook());
        QCOMPARE(rig.status(), QString("ZELK-MUX V2.10 an Com 3 gefunden, Format: Zelk"));
        QCOMPARE(rig.port.commPort(), int16_t(3));
        QCOMPARE(sims[0]->received(), QString("I<CR>I<CR>"));
        QCOMPARE(sims[3]->received(), QString()); // the search stopped at the box
        // a search leaves no entry chosen: after disconnecting Verbinden waits for a choice
        QCOMPARE(rig.get<QComboBox>("ComAus")->currentText(), QString());
        rig.get<QPushButton>("Verbinden")->click();
        QVERIFY(!rig.get("Verbinden")->isEnabled());
    }

    void searchWithoutABox() {
        Sims sims;
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        Rig rig(pathsOf(sims));
        rig.connectVia("Box suchen");
        QCOMPARE(rig.messages.texts(), QStringList{"Es wurde keine Box gefunden!"});
        QCOMPARE(rig.messages.shown[0].detail, "Ohne Antwort gefragt:\rCom 1: " + sims[0]->path() +
                                                   "\rCom 2: " + sims[1]->path());
        QCOMPARE(rig.status(), kFailed);
        QVERIFY(!rig.get("Verbinden")->isEnabled());
        QVERIFY(rig.unconnectedLook());
    }

    void searchWithNoPorts() {
        Rig rig({});
        rig.connectVia("Box suchen");
        QCOMPARE(rig.messages.texts(), QStringList{"Es wurde keine Box gefunden!"});
        QCOMPARE(rig.messages.shown[0].detail,
                 QString::fromUtf8("Die Portliste enthält keine Schnittstelle.\rWelche Geräte es "
                                   "gibt, zeigt „Gerätemanager starten ...“."));
        QVERIFY(!rig.get("Verbinden")->isEnabled());
    }

    void portInUseOnOnePort() {
        BoxSimProcess sim({"--kind", "mitcr"});
        Rig rig({sim.path()});
        QtComPort other(PortMap({sim.path()}, false));
        QCOMPARE(other.open(), 0);
        rig.connectVia("Com 1");
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort 1 Fehler"));
        QCOMPARE(rig.messages.shown[0].text,
                 QString::fromUtf8(
                     "ComPort 1 ist bereits geöffnet!\r\rBitte schließen Sie das Programm, "
                     "welches auf Com 1 zugreift!   "));
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        // the other program is this test itself
        QCOMPARE(rig.messages.shown[0].detail,
                 sim.path() + " wird von diesem Programm selbst benutzt.");
        QCOMPARE(rig.status(), kFailed);
    }

    void portInUseDuringASearch_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("boxPort");
        QTest::addColumn<int>("messages");
        QTest::newRow("Ignore goes on to the next port") << QList<int>{5} << true << 2 << 1;
        QTest::newRow("Abort ends the search, without M8") << QList<int>{3} << false << 0 << 1;
        QTest::newRow("Retry tries the same port again") << QList<int>{4, 4} << true << 1 << 2;
    }
    void portInUseDuringASearch() {
        QFETCH(QList<int>, answers);
        QFETCH(bool, connected);
        QFETCH(int, boxPort);
        QFETCH(int, messages);
        Sims sims;
        sims.push_back(
            std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr", "--ident", "first"}));
        sims.push_back(
            std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr", "--ident", "second"}));
        Rig rig(pathsOf(sims));
        auto other = std::make_unique<QtComPort>(PortMap({sims[0]->path()}, false));
        QCOMPARE(other->open(), 0);
        rig.messages.answers = answers;
        // the user closes the other program while the second question is open
        rig.messages.whileShown = [&] {
            if (rig.messages.shown.size() == 2) other.reset();
        };
        rig.connectVia("Box suchen");
        QCOMPARE(rig.messages.shown.size(), messages);
        const auto& m5 = rig.messages.shown[0];
        QCOMPARE(m5.title, QString("ComPort 1 Fehler"));
        QCOMPARE(m5.text,
                 QString::fromUtf8(
                     "ComPort 1 ist bereits geöffnet!\r\rWenn die Box an Com 1 angeschlossen "
                     "ist, schließen\rSie jetzt das Programm, welches auf Com 1 zugreift!   "));
        QCOMPARE(m5.flags, 0x242);
        QCOMPARE(m5.detail, sims[0]->path() + " wird von diesem Programm selbst benutzt.");
        QCOMPARE(rig.port.isOpen(), connected);
        if (connected)
            QCOMPARE(rig.status(), QString(boxPort == 1 ? "first" : "second") + " an Com " +
                                       QString::number(boxPort) + " gefunden, Format: MUX10");
        else
            QCOMPARE(rig.status(), kFailed);
    }

    // Anything but a lock file where the device's lock file belongs, as any user can put it in
    // the lock directory: the port is held by someone unknown wherever the window looks, each
    // look ends at once, and nothing there is removed.
    void placesThatAreNoLockFiles_data() {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : LockPlace::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void placesThatAreNoLockFiles() {
        QFETCH(QString, kind);
        BoxSimProcess sim({"--kind", "mitcr"});
        const QString lock =
            LockFiles::lockFilePaths(QFileInfo(sim.path()).canonicalFilePath()).first();
        LockPlace place(kind, lock);
        if (!place.made()) QSKIP("the lock directory is not writable");
        const QString detail =
            QString::fromUtf8("%1 gilt als belegt: %2 ist keine gewöhnliche Sperrdatei, sondern "
                              "%3. Wer das angelegt hat, ist unbekannt.\rAbhilfe: wenn kein "
                              "Programm die Schnittstelle benutzt, entfernen mit: %4 %2")
                .arg(sim.path(), lock, LockPlace::described(kind),
                     kind == "directory" ? "rm -r" : "rm");
        QElapsedTimer took;

        // The window starts and probes: listed as a port in use.
        took.start();
        Rig rig({sim.path()});
        QVERIFY(took.elapsed() < 1000);
        auto* list = rig.get<QComboBox>("ComAus");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(2), QString("Com 1"));
        QVERIFY(list->itemData(2, Qt::ToolTipRole).toString().contains("belegt"));

        // Connecting to it: M3, with the cause beneath.
        took.restart();
        rig.connectVia("Com 1");
        QVERIFY(took.elapsed() < 1000);
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        QVERIFY(rig.messages.shown[0].text.startsWith("ComPort 1 ist bereits"));
        QCOMPARE(rig.messages.shown[0].detail, detail);

        // Searching: M5, the same beneath; Abort ends the search.
        rig.messages.answers = {3};
        took.restart();
        rig.connectVia("Box suchen");
        QVERIFY(took.elapsed() < 1000);
        QCOMPARE(rig.messages.shown.size(), 2);
        QCOMPARE(rig.messages.shown[1].flags, 0x242);
        QCOMPARE(rig.messages.shown[1].detail, detail);

        // The overview of the devices.
        took.restart();
        DeviceOverview overview(PortMap({sim.path()}, false), rig.port.kinds(), SystemFacts(),
                                rig.port.openRecord());
        QVERIFY(took.elapsed() < 1000);
        auto* table = overview.findChild<QTableWidget*>("devices");
        QCOMPARE(table->item(0, 2)->text(), QString("belegt von einem anderen Programm"));
        QVERIFY(overview.findChild<QPlainTextEdit*>("details")->toPlainText().contains(
            QString(detail).replace('\r', '\n')));

        QVERIFY(!rig.port.isOpen());
        QCOMPARE(sim.received(), QString());
        QVERIFY(QFileInfo(lock).isSymLink() || QFileInfo::exists(lock)); // left as it was
    }

    void missingPort() {
        Rig rig({"/dev/ttyGoneForGood"});
        rig.get<EventCombo>("ComAus")->setEditText("Com 1");
        rig.get<QPushButton>("Verbinden")->click();
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].text,
                 QString::fromUtf8("ComPort 1 ist nicht vorhanden!\r\rBitte schließen Sie erst die "
                                   "Box an den PC an!   "));
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort 1 Fehler"));
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        // a path that never had a device is not "no longer" there
        QCOMPARE(rig.messages.shown[0].detail, "/dev/ttyGoneForGood ist nicht vorhanden.");
        QCOMPARE(rig.status(), kFailed);
    }

    // A device that cannot serve: the message keeps its words, the cause stands beneath.
    void devicesThatCannotServe_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("detail"); // %1 stands for the device
        QTest::newRow("a plain file given with --port")
            << "file"
            << QString::fromUtf8("%1 ist keine serielle Schnittstelle (eine gewöhnliche Datei).");
        QTest::newRow("a device without rights")
            << "no rights"
            << QString::fromUtf8("%1: kein Zugriff – Sie sind nicht in der Gruppe dialout.\r"
                                 "Abhilfe: sudo usermod -aG dialout $USER, danach neu anmelden.");
    }
    void devicesThatCannotServe() {
        QFETCH(QString, device);
        QFETCH(QString, detail);
        Pty pty;
        QTemporaryDir dir;
        FakeSystemFacts facts; // root may open anything: the fake says no
        QString path = pty.slavePath();
        if (device == "file") {
            path = dir.filePath("x");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            facts.noPermission << path;
        }
        Rig rig({path}, facts);
        QCOMPARE(rig.get<QComboBox>("ComAus")->count(), 2); // left out of the list
        rig.get<EventCombo>("ComAus")->setEditText("Com 1");
        rig.get<QPushButton>("Verbinden")->click();
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(
            rig.messages.shown[0].text,
            QString::fromUtf8("Es ist Fehler Nr. 8012 beim Öffnen von ComPort 1 aufgetreten!   "));
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort 1 Fehler"));
        QCOMPARE(rig.messages.shown[0].flags, 0x10);
        QCOMPARE(rig.messages.shown[0].detail, detail.replace("%1", path));
        QCOMPARE(rig.status(), kFailed);
    }

    void otherOpenErrors_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        QTest::newRow("one port")
            << "Com 2"
            << QString::fromUtf8(
                   "Es ist Fehler Nr. 8010 beim Öffnen von ComPort 2 aufgetreten!   ");
        QTest::newRow("search")
            << "Box suchen"
            << QString::fromUtf8("Fehler Nr. 8010 ist beim Öffnen von ComPort 2 aufgetreten!   ");
    }
    void otherOpenErrors() {
        // Port 2 opens while the list is probed, then fails with a number of its own.
        QFETCH(QString, entry);
        QFETCH(QString, text);
        WindowRig<FakeComPort> rig;
        rig.port.openErrors = {{2, 0}};
        rig.form.Form_Load();
        const int failingOpen = entry == "Box suchen" ? 2 : 1; // a search probes the list first
        int opens = 0;
        rig.port.beforeOpen = [&](int port) {
            if (port == 2 && ++opens == failingOpen) rig.port.openErrors[2] = 8010;
        };
        rig.port.failureDetails[2] = "/dev/fake2: was das System sagt";
        rig.choose(entry);
        rig.get<QPushButton>("Verbinden")->click();
        QCOMPARE(rig.messages.texts(), QStringList{text});
        QCOMPARE(rig.messages.shown[0].detail, QString("/dev/fake2: was das System sagt"));
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort 2 Fehler"));
        QCOMPARE(rig.messages.shown[0].flags, 0x10);
        QVERIFY(!rig.port.isOpen());
    }

    void aPortVanishesDuringASearch() {
        Sims sims;
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"}));
        Rig rig(pathsOf(sims));
        QTimer::singleShot(200, [&] { sims[1]->unplug(); }); // while port 1 is being asked
        rig.connectVia("Box suchen");
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(
            rig.messages.shown[0].text,
            QString::fromUtf8(
                "ComPort 2 ist nicht mehr vorhanden!\r\rBitte schließen Sie erst die Box an den "
                "PC an\rund aktualisieren Sie anschließend die ComPort-Liste!   "));
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        QCOMPARE(rig.messages.shown[0].detail, sims[1]->path() + " ist nicht mehr vorhanden.");
        QCOMPARE(sims[2]->received(), QString()); // the search ended there
        QVERIFY(!rig.port.isOpen());
    }

    void aSecondClickDuringAnAttemptIsIgnored() {
        BoxSimProcess sim({"--kind", "silent"});
        Rig rig({sim.path()});
        auto* verbinden = rig.get<QPushButton>("Verbinden");
        QTimer::singleShot(100, [&] {
            QVERIFY(!rig.get("ComAus")->isEnabled()); // the list stays put during the attempt
            emit verbinden->clicked();                // as if the button were pressed anyway
        });
        rig.connectVia("Com 1");
        QCOMPARE(rig.messages.texts(), QStringList{"Es wurde keine Box gefunden!"});
        QVERIFY(sim.waitReceived("I<CR>I<CR>"));
    }

    void closingTheWindowDuringAnAttempt() {
        // Under a clock that stands still only the closing can end the waits.
        BoxSimProcess sim({"--kind", "silent"});
        WindowRig<QtComPort, FakeClock> rig(PortMap({sim.path()}, false));
        rig.form.Form_Load();
        rig.form.show();
        QTimer::singleShot(100, [&] { rig.form.close(); });
        rig.choose("Com 1");
        rig.get<QPushButton>("Verbinden")->click();
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.messages.shown.isEmpty()); // no box over a closed window
        QTest::qWait(100);
        QCOMPARE(sim.received(), QString("I")); // nothing sent after the closing
    }

    void connectingWhileTheLineStreams_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<int>("intervalUs");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("withinMs"); // the specified waits, plus a generous margin
        const QStringList none;
        const QStringList noBox{"Es wurde keine Box gefunden!"};
        // A box that streams measurements answers every identification at once (without CR)
        // and passes the format test; CRs alone are no answer; characters without a line end
        // are an answer that ends with the wait.
        QTest::newRow("measurements at line rate")
            << "Com 1" << QByteArray("12.3\r\n") << 6250 << true << none << 3250 + 1000;
        QTest::newRow("a flood of CRs")
            << "Com 1" << QByteArray(4096, '\r') << 0 << false << noBox << 1000 + 1000;
        QTest::newRow("a flood without CR")
            << "Com 1" << QByteArray(4096, '7') << 0 << true << none << 3250 + 1000;
        QTest::newRow("a search over a flood of CRs")
            << "Box suchen" << QByteArray(4096, '\r') << 0 << false << noBox << 1000 + 1000;
    }
    void connectingWhileTheLineStreams() {
        QFETCH(QString, entry);
        QFETCH(QByteArray, pattern);
        QFETCH(int, intervalUs);
        QFETCH(bool, connected);
        QFETCH(QStringList, messages);
        QFETCH(int, withinMs);
        Pty pty;
        PtyStream stream(pty, pattern, std::chrono::microseconds(intervalUs));
        Rig rig({pty.slavePath()});
        QElapsedTimer timer;
        timer.start();
        rig.connectVia(entry);
        QVERIFY2(timer.elapsed() < withinMs, qPrintable(QString("%1 ms").arg(timer.elapsed())));
        QCOMPARE(rig.messages.texts(), messages);
        QCOMPARE(rig.port.isOpen(), connected);
        QVERIFY(connected ? rig.connectedLook() : rig.unconnectedLook());
        if (connected) { // and the example buttons still end on time
            timer.restart();
            rig.clickAnf(2);
            QVERIFY2(timer.elapsed() < 3000 + 500,
                     qPrintable(QString("%1 ms").arg(timer.elapsed())));
        }
    }

    void unpluggedWhileIdle() {
        BoxSimProcess sim({"--kind", "mitcr"});
        Rig rig({sim.path()});
        rig.connectVia("Com 1");
        QVERIFY(rig.connectedLook());
        QSignalSpy notifications(&rig.port, &ComPort::onComm);
        sim.unplug();
        // told at once, without a command, and once
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages.texts(), QStringList{kGone}, 5000);
        QCOMPARE(rig.messages.shown[0].detail, sim.path() + " ist nicht mehr vorhanden.");
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort 1 Fehler"));
        QCOMPARE(rig.messages.shown[0].flags, 0x10);
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.unconnectedLook());
        QCOMPARE(rig.status(), QString("Verbindung zur Box ist beendet!"));
        QTest::qWait(300);
        QVERIFY(notifications.size() <= 2); // no storm of events after the unplug
        QCOMPARE(rig.messages.shown.size(), 1);
        // the next click tries to connect again, and finds no port
        rig.get<QPushButton>("Verbinden")->click();
        QCOMPARE(rig.messages.shown.size(), 2);
        QVERIFY(rig.messages.shown[1].text.startsWith("ComPort 1 ist nicht vorhanden!"));
    }

    // The simulator is unplugged and plugged in again behind the same path: once the box is
    // back the status line says so, and a click on it or on Verbinden connects to it again.
    // The traffic log shows the gap: the port closed at the loss, opened again with the box.
    void aLostBoxComesBack_data() {
        QTest::addColumn<QString>("click");
        QTest::newRow("on the status line") << "Status1";
        QTest::newRow("on Verbinden") << "Verbinden";
    }
    void aLostBoxComesBack() {
        QFETCH(QString, click);
        QTemporaryDir dir;
        TrafficLog log(dir.filePath("traffic.log"));
        QVERIFY(log.open());
        BoxSimProcess sim({"--kind", "mitcr"});
        Rig rig({sim.path()});
        rig.port.setTrafficLog(&log);
        rig.connectVia("Com 1");
        QVERIFY(rig.connectedLook());
        const QString connected = rig.status();
        sim.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages.texts(), QStringList{kGone}, 5000);
        QCOMPARE(rig.status(), QString("Verbindung zur Box ist beendet!"));
        QTest::qWait(500); // the box stays away a while
        QCOMPARE(rig.status(), QString("Verbindung zur Box ist beendet!"));
        QVERIFY(sim.replug());
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QString::fromUtf8("Box wieder da – neu verbinden"),
                                  3000);
        QCOMPARE(rig.get("Status1")->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(rig.get<QPushButton>("Verbinden")->isEnabled());
        QVERIFY(!rig.port.isOpen()); // only when asked
        if (click == "Status1")
            QTest::mouseClick(rig.get<ClickLabel>("Status1"), Qt::LeftButton);
        else
            rig.get<QPushButton>("Verbinden")->click();
        QVERIFY(rig.connectedLook());
        QCOMPARE(rig.status(), connected);
        QCOMPARE(rig.get("Status1")->cursor().shape(), Qt::ArrowCursor);
        rig.clickAnf(1);
        QCOMPARE(rig.beispiel(1), QString("MUX-8 V3.2"));
        QCOMPARE(rig.messages.shown.size(), 1); // the loss, told once

        rig.port.setTrafficLog(nullptr);
        QFile file(dir.filePath("traffic.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        const auto at = [&](const QString& what, qsizetype from = 0) {
            for (qsizetype i = from; i < lines.size(); ++i)
                if (lines[i].mid(24).startsWith(what))
                    return std::pair(
                        i, QDateTime::fromString(lines[i].left(23), "yyyy-MM-dd HH:mm:ss.zzz"));
            return std::pair(qsizetype(-1), QDateTime());
        };
        const auto [broken, brokenAt] = at("-- Com 1: Leitung unterbrochen");
        const auto [closed, closedAt] = at("-- Com 1 geschlossen", broken);
        const auto [reopened, reopenedAt] = at("-- Com 1 geöffnet", closed);
        QVERIFY2(broken > 0 && closed > broken && reopened > closed, qPrintable(lines.join('\n')));
        QVERIFY(closedAt.msecsTo(reopenedAt) >= 500);
        QVERIFY(lines.value(reopened + 1).mid(24).startsWith("tx I")); // identified again
    }

    void unpluggedDuringAnExchange() {
        // A box without CR that answers the identification and the format test, and then
        // nothing: the adapter is pulled while the reply to "5" is awaited.
        Pty pty;
        QTimer box;
        QObject::connect(&box, &QTimer::timeout, [&] {
            const QByteArray got = pty.readAvailable();
            if (got == "I") pty.write("BOX-1\r\n");
            if (got == "1") pty.write("K00+0012.345\r\n");
            if (got == "5") QTimer::singleShot(300, [&] { pty.closeMaster(); });
        });
        box.start(2);
        Rig rig({pty.slavePath()});
        rig.connectVia("Com 1");
        QVERIFY(rig.connectedLook());
        QElapsedTimer timer;
        timer.start();
        rig.clickAnf(3);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
        QCOMPARE(rig.messages.texts(), QStringList{kGone});
        QCOMPARE(rig.beispiel(3), QString()); // no result in the unconnected window
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.unconnectedLook());
        QCOMPARE(rig.status(), QString("Verbindung zur Box ist beendet!"));
        QVERIFY(rig.form.state().Idle);
    }

    void unpluggedDuringAConnectAttempt_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("one port") << "Com 1";
        QTest::newRow("a search") << "Box suchen";
    }
    void unpluggedDuringAConnectAttempt() {
        QFETCH(QString, entry);
        Sims sims;
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "silent"}));
        sims.push_back(std::make_unique<BoxSimProcess>(QStringList{"--kind", "mitcr"}));
        Rig rig(pathsOf(sims));
        QTimer::singleShot(100, [&] { sims[0]->unplug(); }); // while port 1 is being asked
        QElapsedTimer timer;
        timer.start();
        rig.connectVia(entry);
        QVERIFY2(timer.elapsed() < 1000 + 1000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
        QCOMPARE(rig.messages.texts(), QStringList{kGone}); // no M1 or M8 after it
        if (entry == "Com 1") {
            QVERIFY(!rig.port.isOpen());
            QCOMPARE(rig.status(), kFailed);
            QVERIFY(rig.unconnectedLook());
            QCOMPARE(sims[1]->received(), QString()); // nothing else was tried
            return;
        }
        // A search goes on with the next port, and finds the box there.
        QVERIFY(rig.connectedLook());
        QCOMPARE(rig.status(), QString("MUX-8 V3.2 an Com 2 gefunden, Format: MUX10"));
    }
};

QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
