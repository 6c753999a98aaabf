// The window with a box behind the network: ser2net serves the simulated box's terminal on
// 127.0.0.1, and the window reaches it through the program's own comm port, as the user does
// with --port rfc2217://HOST:PORT or socket://HOST:PORT.
#include "app/eventcombo.h"
#include "app/form1.h"
#include "app/receivedisplay.h"
#include "link/anycomport.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/ser2netprocess.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace {
using Accepter = Ser2NetProcess::Accepter;

// The window on the program's comm port; the ports are the given devices and addresses.
struct Rig : WindowRig<AnyComPort> {
    explicit Rig(const QStringList& ports) : WindowRig(PortMap(ports, false)) {}

    QString status() const { return get<QLabel>("Status1")->text(); }
    void connectVia(const QString& entry) {
        choose(entry);
        get<QPushButton>("Verbinden")->click();
    }
    QString beispiel(int i) const {
        return get<QLabel>(qPrintable(QString("Beispiel%1").arg(i)))->text();
    }
    bool connectedLook() const {
        return get("Frame1")->isEnabled() && !get("ComAus")->isEnabled() &&
               get<QPushButton>("Verbinden")->text() == "Verbindung zur Box beenden!";
    }
    bool unconnectedLook() const {
        return !get("Frame1")->isEnabled() && !get("Frame4")->isEnabled() &&
               get("ComAus")->isEnabled() && !get("Anf1")->isEnabled();
    }
    // The tooltip of a port entry, as it shows.
    QString toolTip(const QString& entry) const {
        auto* combo = get<EventCombo>("ComAus");
        QTextDocument document;
        document.setHtml(combo->itemData(combo->findText(entry), Qt::ToolTipRole).toString());
        return document.toPlainText();
    }
    // The tooltip of the list: the ports left out, each with its reason.
    QString listToolTip() const {
        QTextDocument document;
        document.setHtml(get<EventCombo>("ComAus")->toolTip());
        return document.toPlainText();
    }
    QStringList entries() const {
        auto* combo = get<EventCombo>("ComAus");
        QStringList out;
        for (int i = 2; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // Types the port's number into the field, as a user does for a port the list left out.
    void connectTyped(const QString& text) {
        get<EventCombo>("ComAus")->setEditText(text);
        get<QPushButton>("Verbinden")->click();
    }
};

// A box served by ser2net, for one test.
struct Served {
    BoxSimProcess sim;
    Ser2NetProcess server;
    Served(const QStringList& simArgs, Accepter accepter)
        : sim(simArgs), server(sim.path(), accepter) {}
};

const QString kGone =
    QString::fromUtf8("Com 1 ist nicht mehr verfügbar!\r Bitte schließen Sie die Box wieder an!");
} // namespace

class TestNetWindow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (Ser2NetProcess::program().isEmpty())
            QSKIP("ser2net is not installed (Debian: apt-get install ser2net; ./dev test "
                  "installs it): the window is not tested against a device server");
    }

    // Each kind of box through a device server: connected, identified, its three examples
    // answered, and the composer (a Zelk box) or the send line (the others) heard.
    void eachKindBehindADeviceServer_data() {
        QTest::addColumn<Accepter>("accepter");
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("replyStart"); // of the composer's or the send line's reply
        const QStringList mux{"MUX-8 V3.2", "K00+0013.346", "K00+0017.347"};
        const QStringList zelk{"ZELK-MUX V2.10", "01,+0012.3450", "05,+0012.3460"};
        QTest::newRow("without CR, RFC 2217")
            << Accepter::Rfc2217 << QStringList{"--kind", "ohnecr"} << "MUX-8 V3.2"
            << "MUX10" << mux << "K00+";
        QTest::newRow("with CR, RFC 2217")
            << Accepter::Rfc2217 << QStringList{"--kind", "mitcr", "--format", "long"}
            << "MUX-8 V3.2"
            << "MUX50" << QStringList{"MUX-8 V3.2", "01  +00013.3460 mm", "05  +00017.3470 mm"}
            << "02  +";
        QTest::newRow("Zelk, RFC 2217")
            << Accepter::Rfc2217 << QStringList{"--kind", "zelk"} << "ZELK-MUX V2.10"
            << "Zelk" << zelk << "05,+";
        QTest::newRow("Zelk, raw")
            << Accepter::Raw << QStringList{"--kind", "zelk"} << "ZELK-MUX V2.10"
            << "Zelk" << zelk << "05,+";
    }
    void eachKindBehindADeviceServer() {
        QFETCH(Accepter, accepter);
        QFETCH(QStringList, sim);
        QFETCH(QString, ident);
        QFETCH(QString, format);
        QFETCH(QStringList, labels);
        QFETCH(QString, replyStart);
        Served box(sim, accepter);
        QVERIFY2(box.server.started(), qPrintable(box.server.error()));
        Rig rig({box.server.address()});
        rig.form.Form_Load();
        rig.form.show();
        // The probe in the background has let go of the server before the connection comes.
        QTRY_VERIFY(!rig.port.directory().probing(1));
        rig.connectVia("Com 1");
        QCOMPARE(rig.messages.texts(), QStringList());
        QCOMPARE(rig.status(), ident + " an Com 1 gefunden, Format: " + format);
        QVERIFY(rig.connectedLook());
        for (int i = 1; i <= 3; ++i)
            rig.get<QPushButton>(qPrintable(QString("Anf%1").arg(i)))->click();
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(rig.beispiel(i), labels[i - 1]);
        if (format == "Zelk") {
            rig.get<EventCombo>("Kanal")->setEditText("5");
            rig.get<EventCombo>("FNum")->setEditText("179");
            rig.get<EventCombo>("Anzahl")->setEditText("1");
            rig.get<QPushButton>("Command1")->click();
            QTRY_VERIFY(box.sim.received().endsWith("1051110179001<CR>"));
        } else {
            auto* send = rig.get<QLineEdit>("Sendepuffer");
            QTest::keyClicks(send, "2");
            QTest::keyClick(send, Qt::Key_Return);
        }
        QVERIFY2(rig.form.display().text().startsWith(replyStart),
                 qPrintable(rig.form.display().text()));
        QVERIFY(rig.form.display().text().endsWith("\r"));
        rig.get<QPushButton>("Verbinden")->click(); // disconnects
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.unconnectedLook());
    }

    // The server goes away while an example waits for its reply: one message, at once, and
    // the window shows itself unconnected.
    void ser2netStoppedDuringAnExchange() {
        Served box({"--kind", "mitcr", "--delay", "400"}, Accepter::Rfc2217);
        QVERIFY2(box.server.started(), qPrintable(box.server.error()));
        Rig rig({box.server.address()});
        rig.form.Form_Load();
        QTRY_VERIFY(!rig.port.directory().probing(1));
        rig.connectVia("Com 1");
        QVERIFY(rig.connectedLook());
        QTimer::singleShot(100, this, [&] { box.server.stop(); });
        QElapsedTimer clock;
        clock.start();
        rig.get<QPushButton>("Anf1")->click();
        QVERIFY2(clock.elapsed() < 2500, "the lost line ends the wait, not its time-out");
        QCOMPARE(rig.messages.texts(), QStringList{kGone});
        QCOMPARE(rig.messages.shown[0].detail,
                 box.server.address() +
                     QString::fromUtf8(": Der Rechner lehnt die Verbindung ab – an diesem Port "
                                       "nimmt kein Server Verbindungen an."));
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.unconnectedLook());
        QCOMPARE(rig.status(), QString("Verbindung zur Box ist beendet!"));
        QTest::qWait(200);
        QCOMPARE(rig.messages.shown.size(), 1);
    }

    // Another client holds the box: the window says the port is in use, and names the server
    // and what it said.
    void aSecondClient_data() {
        QTest::addColumn<Accepter>("accepter");
        QTest::newRow("RFC 2217") << Accepter::Rfc2217;
        QTest::newRow("raw") << Accepter::Raw;
    }
    void aSecondClient() {
        QFETCH(Accepter, accepter);
        Served box({"--kind", "mitcr"}, accepter);
        QVERIFY2(box.server.started(), qPrintable(box.server.error()));
        AnyComPort first(PortMap({box.server.address()}, false));
        QCOMPARE(first.open(), 0);
        Rig rig({box.server.address()});
        rig.form.Form_Load();
        QTRY_VERIFY(!rig.port.directory().probing(1));
        QCOMPARE(rig.toolTip("Com 1"),
                 box.server.address() + QString::fromUtf8(" – von einem anderen Programm belegt"));
        rig.connectVia("Com 1");
        QCOMPARE(rig.messages.texts(),
                 QStringList{QString::fromUtf8("ComPort 1 ist bereits geöffnet!\r\rBitte "
                                               "schließen Sie das Programm, welches auf Com 1 "
                                               "zugreift!   ")});
        QCOMPARE(rig.messages.shown[0].detail,
                 box.server.address() +
                     QString::fromUtf8(": Der Server hat die Verbindung sofort wieder "
                                       "geschlossen („Port already in use“): Seine Schnittstelle "
                                       "wird von einem anderen Programm benutzt."));
        QVERIFY(rig.unconnectedLook());
    }

    // Its probe finds nobody there: the port leaves the list, whose tooltip says why; typed in,
    // it is tried and explained as a missing device is.
    void aPortNobodyListensOn() {
        const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(closedPort());
        Rig rig({address});
        rig.form.Form_Load();
        QCOMPARE(rig.entries(), QStringList{"Com 1"});
        QTRY_COMPARE(rig.listToolTip(), QString::fromUtf8("Nicht aufgeführt:\n") + address +
                                            QString::fromUtf8(": Verbindung abgelehnt"));
        QCOMPARE(rig.entries(), QStringList());
        rig.connectTyped("Com 1");
        QCOMPARE(rig.messages.texts(),
                 QStringList{QString::fromUtf8("ComPort 1 ist nicht vorhanden!\r\rBitte "
                                               "schließen Sie erst die Box an den PC an!   ")});
        QCOMPARE(rig.messages.shown[0].flags, 0x30);
        QCOMPARE(rig.messages.shown[0].detail,
                 address + QString::fromUtf8(": Der Rechner lehnt die Verbindung ab – an diesem "
                                             "Port nimmt kein Server Verbindungen an."));
    }

    // "Box suchen" with a server that refuses and a host that does not answer before the box's
    // pseudo-terminal: the search waits for their probes, which take both out of the list, and
    // finds the box on the port after them, with no message about the two.
    void aSearchPassesNetworkPortsThatDoNotAnswer() {
        DeafPort deaf;
        const QString refused = QStringLiteral("socket://127.0.0.1:%1").arg(closedPort());
        const QString silent = QStringLiteral("rfc2217://127.0.0.1:%1").arg(deaf.port());
        BoxSimProcess sim({"--kind", "zelk"});
        Rig rig({refused, silent, sim.path()});
        rig.form.Form_Load();
        rig.form.show();
        QElapsedTimer clock;
        clock.start();
        rig.connectVia("Box suchen");
        QCOMPARE(rig.messages.texts(), QStringList());
        QCOMPARE(rig.status(), QString("ZELK-MUX V2.10 an Com 3 gefunden, Format: Zelk"));
        QVERIFY(rig.connectedLook());
        // the silent host's probe ran its time-out; nothing waited longer
        QVERIFY2(clock.elapsed() < NetComPort::kOpenTimeout.count() + 1500,
                 qPrintable(QString("%1 ms").arg(clock.elapsed())));
        QCOMPARE(rig.entries(), QStringList{"Com 3"});
        QCOMPARE(rig.listToolTip(), QString::fromUtf8("Nicht aufgeführt:\n") + refused +
                                        QString::fromUtf8(": Verbindung abgelehnt\n") + silent +
                                        QString::fromUtf8(": keine Antwort"));
        QVERIFY(sim.received().startsWith("I<CR>"));
    }

    // A host that does not answer takes its probe the full time-out; meanwhile the window is
    // up and in use: here it connects to a box on another port before the probe has ended.
    void aHostThatDoesNotAnswerHoldsNothing() {
        DeafPort deaf;
        const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(deaf.port());
        BoxSimProcess sim({"--kind", "zelk"});
        Rig rig({address, sim.path()});
        QElapsedTimer clock;
        clock.start();
        rig.form.Form_Load();
        rig.form.show();
        const qint64 shown = clock.elapsed();
        QVERIFY2(shown < 500, qPrintable(QString("the window took %1 ms").arg(shown)));
        QCOMPARE(rig.toolTip("Com 1"), address + QString::fromUtf8(" – wird geprüft …"));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        rig.connectVia("Com 2");
        QVERIFY(rig.connectedLook());
        QVERIFY(rig.port.directory().probing(1));
        // Its probe ends with nothing heard: the port leaves the list, which says why.
        QTRY_COMPARE_WITH_TIMEOUT(rig.listToolTip(),
                                  QString::fromUtf8("Nicht aufgeführt:\n") + address +
                                      QString::fromUtf8(": keine Antwort"),
                                  5000);
        QCOMPARE(rig.entries(), QStringList{"Com 2"});
        const qint64 probed = clock.elapsed();
        QVERIFY2(probed >= 2900, qPrintable(QString("the probe ended after %1 ms").arg(probed)));
        QVERIFY2(ticks > probed / 20 / 2,
                 qPrintable(QString("%1 turns of the event loop in %2 ms").arg(ticks).arg(probed)));
        qInfo("window shown after %lld ms; probe of the silent host ended after %lld ms with %d "
              "timer ticks of 20 ms",
              shown, probed, ticks);
        QVERIFY(rig.messages.shown.isEmpty());
    }
};

QTEST_MAIN(TestNetWindow)
#include "tst_netwindow.moc"
