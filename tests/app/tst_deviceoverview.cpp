// The overview of the serial devices that the device-manager button opens off Windows: its rows
// for real terminals and files, and for rights and USB facts that a fake of the system gives.
#include "app/deviceoverview.h"
#include "app/shell.h"
#include "boxtest/version.h"
#include "link/portkinds.h"
#include "link/qtcomport.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/openwatch.h"
#include "tests/support/link/ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Set in a run of its own: where the picture of the overview goes.
constexpr char kShotVariable[] = "BOXTEST_OVERVIEW_SHOT";

QStringList row(const QTableWidget* table, int r) {
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << (table->item(r, c) ? table->item(r, c)->text() : QString("<none>"));
    return out;
}

QStringList rows(const QTableWidget* table) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << row(table, r).join(" | ");
    return out;
}

// The program's kinds of port over a map, asking facts and keeping what opening finds in
// opened, as the program's comm port holds them.
struct Kinds {
    PortMap map;
    SteadyClock clock;
    PortKinds kinds;
    Kinds(PortMap ports, OpenRecord& opened, const SystemFacts& facts)
        : map(std::move(ports)), kinds(map, opened, clock, &facts) {}
};

// One device of each kind the overview tells apart, numbered in this order.
struct Devices {
    Pty usb;    // a terminal the fake describes as a USB adapter
    Pty denied; // one the user may not open
    QTemporaryDir dir;
    QString file = dir.filePath("x");
    QString missing = dir.filePath("ttyUSB9");
    FakeSystemFacts facts;
    OpenRecord opened; // as the port list's probing left it

    Devices() {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot make %s", qPrintable(file));
        facts.noPermission << denied.slavePath();
        const QString canonical = QFileInfo(usb.slavePath()).canonicalFilePath();
        // What the system says of a device is any text: markup included.
        facts.ports[canonical] = {"<b>FT232R</b> USB UART", "FTDI & Co", "A50285BI", 0x0403,
                                  0x6001};
        facts.byId[canonical] = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        opened.record(usb.slavePath(), QSerialPort::NoError);
    }
    QStringList paths() const { return {usb.slavePath(), file, missing, denied.slavePath()}; }
};
} // namespace

class TestDeviceOverview : public QObject {
    Q_OBJECT
  private slots:
    void aRowForEachDeviceInThePortListsNumbering() {
        Devices d;
        const Kinds k(PortMap(d.paths(), false), d.opened, d.facts);
        DeviceOverview overview(k.map, k.kinds, d.facts, d.opened);
        QCOMPARE(overview.windowTitle(), QString("Serielle Schnittstellen"));
        auto* table = overview.findChild<QTableWidget*>("devices");
        QCOMPARE(
            rows(table),
            (QStringList{
                "Com 1 | " + d.usb.slavePath() +
                    " | nutzbar | aufgeführt | "
                    "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 | <b>FT232R</b> USB UART | "
                    "FTDI & Co | 0403:6001 | A50285BI | ",
                "Com 2 | " + d.file +
                    " | keine serielle Schnittstelle (eine gewöhnliche Datei) | nicht "
                    "aufgeführt |  |  |  |  |  | ",
                "Com 3 | " + d.missing + " | nicht vorhanden | nicht aufgeführt |  |  |  |  |  | ",
                "Com 4 | " + d.denied.slavePath() +
                    " | kein Zugriff (Gruppe dialout) | nicht aufgeführt |  | "
                    "Pseudo-Terminal |  |  |  | ",
            }));

        // The first device is chosen; below the table, everything about the chosen one.
        auto* details = overview.findChild<QPlainTextEdit*>("details");
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(details->toPlainText(),
                 QString::fromUtf8(
                     "Com 1: %1\n%1 lässt sich als serielle Schnittstelle öffnen.\n"
                     "Portliste: aufgeführt\n"
                     "Name unter /dev/serial/by-id: usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                     "Beschreibung: <b>FT232R</b> USB UART\nHersteller: FTDI & Co\n"
                     "VID:PID: 0403:6001\nSeriennummer: A50285BI")
                     .arg(d.usb.slavePath()));
        table->selectRow(3);
        QCOMPARE(details->toPlainText(),
                 QString::fromUtf8("Com 4: %1\n%1: kein Zugriff – Sie sind nicht in der Gruppe "
                                   "dialout.\nAbhilfe: sudo usermod -aG dialout $USER, danach neu "
                                   "anmelden.\nPortliste: nicht aufgeführt\n"
                                   "Beschreibung: Pseudo-Terminal")
                     .arg(d.denied.slavePath()));
        table->selectRow(1);
        QVERIFY(details->toPlainText().contains(
            QString::fromUtf8("%1 ist keine serielle Schnittstelle").arg(d.file)));
    }

    // Ports behind the network have their rows in the numbering too: the address, and the
    // state from what the last connection found; one found missing has left the port list.
    // Looking connects to nothing.
    void networkPortsHaveRows() {
        CountingServer server;
        FakeSystemFacts facts;
        OpenRecord opened;
        NetFailure held;
        held.cause = NetFailure::Cause::InUse;
        held.address = "rfc2217://10.0.0.9:4001";
        held.serverText = "Port already in use";
        opened.recordConnect(held.address, held);
        opened.recordConnect("socket://10.0.0.8:23", std::nullopt);
        NetFailure refused;
        refused.cause = NetFailure::Cause::Refused;
        refused.address = "socket://10.0.0.7:23";
        opened.recordConnect(refused.address, refused);
        const Kinds k(
            PortMap({held.address, "SOCKET://10.0.0.8:23", server.address(), refused.address},
                    false),
            opened, facts);
        DeviceOverview overview(k.map, k.kinds, facts, opened);
        auto* table = overview.findChild<QTableWidget*>("devices");
        QCOMPARE(
            rows(table),
            (QStringList{
                "Com 1 | rfc2217://10.0.0.9:4001 | von einem anderen Programm belegt | "
                "aufgeführt |  | im Netz, RFC 2217 |  |  |  | ",
                "Com 2 | socket://10.0.0.8:23 | nutzbar | aufgeführt |  | im Netz, TCP |  | "
                " |  | ",
                "Com 3 | " + server.address() +
                    QString::fromUtf8(" | noch nicht geprüft | aufgeführt |  | im Netz, "
                                      "TCP |  |  |  | "),
                QString::fromUtf8("Com 4 | socket://10.0.0.7:23 | Verbindung abgelehnt | nicht "
                                  "aufgeführt |  | im Netz, TCP |  |  |  | "),
            }));
        auto* details = overview.findChild<QPlainTextEdit*>("details");
        QCOMPARE(details->toPlainText(),
                 QString::fromUtf8("Com 1: rfc2217://10.0.0.9:4001\nrfc2217://10.0.0.9:4001: Der "
                                   "Server hat die Verbindung sofort wieder geschlossen („Port "
                                   "already in use“): Seine Schnittstelle wird von einem anderen "
                                   "Programm benutzt.\nPortliste: aufgeführt\nBeschreibung: im "
                                   "Netz, RFC 2217"));
        table->selectRow(2);
        QVERIFY(details->toPlainText().contains(
            QString::fromUtf8("Abhilfe: in der Portliste „Liste aktualisieren“ wählen.")));
        QTest::mouseClick(overview.findChild<QPushButton*>("refresh"), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(server.connections(), 0);
    }

    void refreshingLooksAgain() {
        Devices d;
        const Kinds k(PortMap(d.paths(), false), d.opened, d.facts);
        DeviceOverview overview(k.map, k.kinds, d.facts, d.opened);
        auto* table = overview.findChild<QTableWidget*>("devices");
        table->selectRow(1);
        QVERIFY(QFile::remove(d.file));
        d.facts.noPermission.clear(); // the user has logged in again in the dialout group
        QTest::mouseClick(overview.findChild<QPushButton*>("refresh"), Qt::LeftButton);
        QCOMPARE(row(table, 1).at(2), QString("nicht vorhanden"));
        // Never opened by the program: the overview does not open it to find out.
        QCOMPARE(row(table, 3).at(2), QString("noch nicht geprüft"));
        QCOMPARE(table->currentRow(), 1); // the same device stays chosen
        // the program never opened it: it knows of no device there that went
        QVERIFY(overview.findChild<QPlainTextEdit*>("details")->toPlainText().contains(
            d.file + " ist nicht vorhanden."));
    }

    // Serial devices the port list has no number for appear too, with the reason.
    void devicesWithoutANumber_data() {
        QTest::addColumn<bool>("systemDevices"); // the list numbers the system's devices
        QTest::addColumn<bool>("ofAKnownKind");  // of a kind the list numbers at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("only the given devices")
            << false << true
            << "ohne Nummer: nur die mit --port genannten Geräte (--no-system-ports)";
        QTest::newRow("came after the start")
            << true << true
            << QString::fromUtf8("ohne Nummer: nach dem Programmstart hinzugekommen, erst nach "
                                 "einem Neustart in der Liste");
        QTest::newRow("unknown kind")
            << true << false
            << QString::fromUtf8("ohne Nummer: eine Geräteart, die die Portliste nicht "
                                 "aufnimmt");
    }
    void devicesWithoutANumber() {
        QFETCH(bool, systemDevices);
        QFETCH(bool, ofAKnownKind);
        QFETCH(QString, reason);
        Pty given, other;
        FakeSystemFacts facts;
        const QString canonical = QFileInfo(other.slavePath()).canonicalFilePath();
        if (ofAKnownKind)
            facts.systemDevices << other.slavePath();
        else
            facts.ports[canonical] = {"Gadget", "", "", -1, -1};
        OpenRecord opened;
        opened.record(given.slavePath(), QSerialPort::NoError);
        const Kinds k(PortMap({given.slavePath()}, systemDevices, {}), opened, facts);
        DeviceOverview overview(k.map, k.kinds, facts, opened);
        auto* table = overview.findChild<QTableWidget*>("devices");
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(row(table, 0).mid(0, 4),
                 (QStringList{"Com 1", given.slavePath(), "nutzbar", "aufgeführt"}));
        QCOMPARE(row(table, 1).mid(0, 4),
                 (QStringList{QString::fromUtf8("–"), ofAKnownKind ? other.slavePath() : canonical,
                              QString::fromUtf8("noch nicht geprüft"), reason}));
        auto* details = overview.findChild<QPlainTextEdit*>("details");
        table->selectRow(1);
        QVERIFY(details->toPlainText().contains(
            QString::fromUtf8("Abhilfe: in der Portliste „Liste aktualisieren“ wählen.")));
    }

    // Looking only looks: opening a device raises its modem lines, which may reset what hangs
    // on it or disturb the program about to use it.
    void theOverviewOpensNoDevice() {
        Devices d;
        Pty unprobed;
        OpenWatch watch({d.usb.slavePath(), d.denied.slavePath(), unprobed.slavePath()});
        QStringList paths = d.paths();
        paths << unprobed.slavePath();
        const Kinds k(PortMap(paths, false), d.opened, d.facts);
        DeviceOverview overview(k.map, k.kinds, d.facts, d.opened);
        QTest::mouseClick(overview.findChild<QPushButton*>("refresh"), Qt::LeftButton);
        auto* table = overview.findChild<QTableWidget*>("devices");
        QCOMPARE(row(table, 0).at(2), QString("nutzbar"));
        QCOMPARE(row(table, 4).at(2), QString::fromUtf8("noch nicht geprüft"));
        QCOMPARE(watch.opens(), QStringList());
    }

    // Enter clicks the focused button; on the table it clicks none.
    void enterClicksTheFocusedButtonOnly() {
        Devices d;
        const Kinds k(PortMap(d.paths(), false), d.opened, d.facts);
        DeviceOverview overview(k.map, k.kinds, d.facts, d.opened);
        overview.show();
        overview.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&overview));
        auto* table = overview.findChild<QTableWidget*>("devices");
        QVERIFY(QFile::remove(d.file));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(overview.isVisible());
        QCOMPARE(row(table, 1).at(2),
                 QString("keine serielle Schnittstelle (eine gewöhnliche Datei)"));

        for (const char* name : {"refresh", "close"}) {
            auto* button = overview.findChild<QPushButton*>(name);
            for (int i = 0; i < 10 && QApplication::focusWidget() != button; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        }
        QCOMPARE(row(table, 1).at(2), QString("nicht vorhanden")); // refreshed
        QVERIFY(!overview.isVisible());                            // and closed
    }

    // The overview opens within the screen at 96, 144 and 192 dpi, each needed column in view
    // without scrolling: each scale in a run of its own, on a screen of a fixed size.
    void fitsTheScreen_data() {
        QTest::addColumn<QString>("scale");
        QTest::newRow("96 dpi") << "1";
        QTest::newRow("144 dpi") << "1.5";
        QTest::newRow("192 dpi") << "2";
    }
    void fitsTheScreen() {
        QFETCH(QString, scale);
        QTemporaryDir dir;
        QFile config(dir.filePath("screen.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"windowFrameMargins": true, "screens": [{"name": "screen", "x": 0,
            "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1}]})");
        config.close();
        // What it looks like, to look at: beside the test program.
        const QString shot =
            QDir(QCoreApplication::applicationDirPath())
                .filePath(
                    QString("overview-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
        env.insert("QT_SCALE_FACTOR", scale);
        env.insert(kShotVariable, shot);
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {"theOverviewFitsThisScreen"});
        QVERIFY(run.waitForFinished(30000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 run.readAll().constData());
        QVERIFY(QFile::exists(shot));
    }
    void theOverviewFitsThisScreen() {
        if (!qEnvironmentVariableIsSet(kShotVariable)) QSKIP("run by fitsTheScreen");
        Devices d;
        // Devices with long texts: the system's own, left out by --no-system-ports.
        Pty other;
        d.facts.systemDevices << other.slavePath();
        QWidget window; // the main window, whose font the overview takes
        window.setFont(QFont("Liberation Sans", 8));
        window.show();
        const Kinds k(PortMap(d.paths(), false), d.opened, d.facts);
        DeviceOverview overview(k.map, k.kinds, d.facts, d.opened, &window);
        overview.setWindowFlag(Qt::Window);
        overview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        const QRect available = overview.screen()->availableGeometry();
        QVERIFY2(available.contains(overview.frameGeometry()),
                 qPrintable(QString("%1x%2 at %3,%4 on %5x%6")
                                .arg(overview.frameGeometry().width())
                                .arg(overview.frameGeometry().height())
                                .arg(overview.frameGeometry().x())
                                .arg(overview.frameGeometry().y())
                                .arg(available.width())
                                .arg(available.height())));
        auto* table = overview.findChild<QTableWidget*>("devices");
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        int columns = 0;
        for (int c = 0; c < table->columnCount(); ++c) {
            bool used = false;
            for (int r = 0; r < table->rowCount(); ++r)
                used = used || !table->item(r, c)->text().isEmpty();
            QCOMPARE(table->isColumnHidden(c), !used); // what is there is shown
            if (!table->isColumnHidden(c)) columns += table->columnWidth(c);
        }
        QVERIFY(columns <= table->viewport()->width());
        for (const char* name : {"refresh", "close", "version"}) {
            auto* w = overview.findChild<QWidget*>(name);
            QVERIFY(overview.rect().contains(QRect(w->mapTo(&overview, QPoint()), w->size())));
        }
        QVERIFY(overview.grab().save(qEnvironmentVariable(kShotVariable)));
    }

    void theVersionIsShown() {
        Devices d;
        const Kinds k(PortMap(d.paths(), false), d.opened, d.facts);
        DeviceOverview overview(k.map, k.kinds, d.facts, d.opened);
        QCOMPARE(overview.findChild<QLabel*>("version")->text(),
                 QString("boxtest ") + BOXTEST_VERSION);
    }

    void theDeviceManagerButtonShowsOneOverview() {
        Pty pty;
        FakeSystemFacts facts;
        QWidget window;
        window.setFont(QFont("Liberation Serif", 10)); // an unusual one, to tell it apart
        SystemShell shell(facts);
        shell.setOwner(&window);
        OpenRecord opened;
        QtComPort holder(PortMap({pty.slavePath()}, false));
        holder.recordOpensIn(opened);
        const Kinds k(PortMap({pty.slavePath()}, false), opened, facts);
        shell.setPorts(k.map, opened, k.kinds);
        shell.startDeviceManager();
        auto overviews = window.findChildren<DeviceOverview*>();
        QCOMPARE(overviews.size(), 1);
        QVERIFY(overviews[0]->isVisible());
        QVERIFY(overviews[0]->isWindow());
        QCOMPARE(overviews[0]->font().family(), window.font().family()); // the window's font
        overviews[0]->close();
        QCOMPARE(row(overviews[0]->findChild<QTableWidget*>("devices"), 0).at(2),
                 QString::fromUtf8("noch nicht geprüft"));
        // Again: the same window, shown afresh with what the devices are now.
        QCOMPARE(holder.open(), 0);
        shell.startDeviceManager();
        QCOMPARE(window.findChildren<DeviceOverview*>(), overviews);
        QVERIFY(overviews[0]->isVisible());
        QCOMPARE(row(overviews[0]->findChild<QTableWidget*>("devices"), 0).at(2),
                 QString("belegt von diesem Programm"));
    }
};

QTEST_MAIN(TestDeviceOverview)
#include "tst_deviceoverview.moc"
