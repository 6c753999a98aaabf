// Probing the ports into ComAus, and what choosing or typing there does to Verbinden.
#include "app/eventcombo.h"
#include "app/portchoice.h"
#include "link/portmap.h"
#include "link/qtcomport.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/ptypair.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {
// The text a tooltip shows: Qt takes it for rich text when it looks like that.
QString displayed(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

struct Rig {
    FakeComPort port;
    FakePortDirectory directory;
    FakeMessageBoxes messages;
    EventCombo ComAus;
    PortChoice list{port, directory, messages, &ComAus};
    QStringList entries() const {
        QStringList out;
        for (int i = 0; i < ComAus.count(); ++i)
            out << ComAus.itemText(i);
        return out;
    }
    void choose(const QString& entry) { chooseFromList(&ComAus, entry); }
};

// The whole window, for what the port field does to Verbinden.
struct Window : WindowRig<FakeComPort> {
    QPushButton* Verbinden() const { return get<QPushButton>("Verbinden"); }
    void typeIntoTheField(const QString& text) {
        QTest::keyClicks(get<QComboBox>("ComAus")->lineEdit(), text);
    }
};
} // namespace

class TestPortChoice : public QObject {
    Q_OBJECT
  private slots:
    void probesEveryPort() {
        Rig rig;
        rig.port.openErrors = {{2, 0}, {3, 8005}, {5, 8012}, {7, 8010}, {12, 0}};
        rig.port.failureDetails[7] = "/dev/fake7: was das System sagt";
        int tried = 0;
        rig.port.beforeOpen = [&](int) { ++tried; };
        int triedBeforeTheMessage = 0;
        rig.messages.whileShown = [&] { triedBeforeTheMessage = tried; };
        QSignalSpy edits(&rig.ComAus, &EventCombo::Change);
        rig.ComAus.setEditText("Schnittstelle");
        QCOMPARE(edits.size(), 1); // a text set by code is a change
        rig.list.FillPortList();
        QCOMPARE(rig.entries(),
                 (QStringList{"Liste aktualisieren", "Box suchen", "Com 2", "Com 3", "Com 12"}));
        QCOMPARE(rig.ComAus.currentText(), QString());
        QCOMPARE(rig.ComAus.currentIndex(), -1);
        QVERIFY(!rig.port.isOpen());
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].text,
                 QString("Es ist ein Fehler an ComPort 7 aufgetreten!\rFehler Nr.: 8010"));
        QCOMPARE(rig.messages.shown[0].title, QString("ComPorts"));
        QCOMPARE(rig.messages.shown[0].flags, 0x40);
        QCOMPARE(rig.messages.shown[0].detail, QString("/dev/fake7: was das System sagt"));
        // told as probing meets it: port 8 is tried once the user has confirmed
        QCOMPARE(triedBeforeTheMessage, 7);
        QCOMPARE(tried, 99);
        QCOMPARE(edits.size(), 1); // refilling is no edit of the text
        // tooltips name the devices, and those left out with the reason
        QVERIFY(
            displayed(rig.ComAus.itemData(3, Qt::ToolTipRole).toString()).startsWith("/dev/fake3"));
        QVERIFY(displayed(rig.ComAus.toolTip()).contains("/dev/fake5"));
    }

    // What the system says of a device is slow to ask and shows only in the open list: it is
    // asked once when the list opens, not while the window starts.
    void describesThePortsWhenTheListOpens() {
        Rig rig;
        rig.port.openErrors = {{2, 0}, {3, 8005}};
        rig.directory.descriptions = {{2, "FT232R USB UART, FTDI"}, {3, "<b>Modem</b>"}};
        QObject::connect(&rig.ComAus, &EventCombo::popupShowing, &rig.list,
                         &PortChoice::describePorts);
        rig.list.FillPortList();
        QCOMPARE(rig.directory.descriptionLookups, 0);
        QCOMPARE(displayed(rig.ComAus.itemData(2, Qt::ToolTipRole).toString()),
                 QString("/dev/fake2"));

        rig.ComAus.setCurrentIndex(2);
        QSignalSpy edits(&rig.ComAus, &EventCombo::Change);
        rig.ComAus.showPopup();
        rig.ComAus.hidePopup();
        QCOMPARE(rig.directory.descriptionLookups, 1);
        QCOMPARE(displayed(rig.ComAus.itemData(2, Qt::ToolTipRole).toString()),
                 QString("/dev/fake2 (FT232R USB UART, FTDI)"));
        QCOMPARE(displayed(rig.ComAus.itemData(3, Qt::ToolTipRole).toString()),
                 QString("/dev/fake3 (<b>Modem</b>)")); // plain text, never markup
        QCOMPARE(edits.size(), 0);                      // a new tooltip is no edit of the text
        QCOMPARE(rig.ComAus.currentText(), QString("Com 2"));

        rig.ComAus.showPopup(); // asked once per fill
        rig.ComAus.hidePopup();
        QCOMPARE(rig.directory.descriptionLookups, 1);
        rig.list.FillPortList();
        rig.ComAus.showPopup();
        rig.ComAus.hidePopup();
        QCOMPARE(rig.directory.descriptionLookups, 2);
    }

    // Device names come from the system: the tooltips show them as they are, never as markup.
    void toolTipsShowDeviceNamesAsText_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << "<font color=red size=7>X";
        QTest::newRow("entities") << "a&lt;b&gt;&amp;c";
        QTest::newRow("ampersand") << "Tom & Jerry";
    }
    void toolTipsShowDeviceNamesAsText() {
        QFETCH(QString, name);
        // GIVEN a terminal and a plain file, both with that name
        Pty pty;
        QTemporaryDir dir;
        const QString terminal = dir.filePath(name);
        QVERIFY(QFile::link(pty.slavePath(), terminal));
        const QString file = dir.filePath(name + " file");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QtComPort port(PortMap({terminal, file}, false));
        FakePortDirectory directory;
        directory.names = [&](int16_t n) { return port.deviceName(n); };
        FakeMessageBoxes messages;
        EventCombo ComAus;
        PortChoice list(port, directory, messages, &ComAus);
        // WHEN the list is filled
        list.FillPortList();
        // THEN the terminal is listed and the file left out, each named as it is
        QCOMPARE(ComAus.count(), 3);
        QCOMPARE(displayed(ComAus.itemData(2, Qt::ToolTipRole).toString()), terminal);
        const QStringList leftOut = displayed(ComAus.toolTip()).split('\n');
        QCOMPARE(leftOut.size(), 2);
        QCOMPARE(leftOut[0], QString("Nicht aufgeführt:"));
        QVERIFY2(leftOut[1].startsWith(file + ": "), qPrintable(leftOut[1]));
    }

    // A port behind the network is listed at once, untried, and its probe starts in the
    // background once the list stands; what the probe finds comes into its tooltip later, and
    // a port it finds missing or of no use leaves the list then, with the reason in the list's
    // tooltip, as probing leaves out such a device.
    void aNetworkPortsProbeShowsInItsTooltip_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("tip"); // of the entry, or of the list when it left
        QTest::newRow("reached") << 0 << ""
                                 << "/dev/fake3 (im Netz, RFC 2217)";
        QTest::newRow("in use") << 8005 << "von einem anderen Programm belegt"
                                << QString::fromUtf8("/dev/fake3 (im Netz, RFC 2217) – von "
                                                     "einem anderen Programm belegt");
        QTest::newRow("refused") << 8002 << "Verbindung abgelehnt"
                                 << QString::fromUtf8(
                                        "Nicht aufgeführt:\n/dev/fake3: Verbindung abgelehnt");
        QTest::newRow("of no use")
            << 8012 << "Server ohne RFC 2217"
            << QString::fromUtf8("Nicht aufgeführt:\n/dev/fake3: Server ohne RFC 2217");
    }
    void aNetworkPortsProbeShowsInItsTooltip() {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(QString, tip);
        Rig rig;
        rig.port.openErrors = {{2, 0}, {3, 8002}};
        rig.directory.inBackground = {3, 4};
        rig.directory.descriptions = {{3, "im Netz, RFC 2217"}};
        QList<int> triedAtFill;
        rig.port.beforeOpen = [&](int port) { triedAtFill << port; };
        QObject::connect(&rig.ComAus, &EventCombo::popupShowing, &rig.list,
                         &PortChoice::describePorts);
        rig.list.FillPortList();
        QCOMPARE(rig.entries(),
                 (QStringList{"Liste aktualisieren", "Box suchen", "Com 2", "Com 3", "Com 4"}));
        QVERIFY(!triedAtFill.contains(3) && !triedAtFill.contains(4)); // not even tried
        QCOMPARE(triedAtFill.size(), 97);
        QCOMPARE(rig.directory.backgroundProbes, (QList<QList<int16_t>>{{3, 4}}));
        QCOMPARE(displayed(rig.ComAus.itemData(3, Qt::ToolTipRole).toString()),
                 QString::fromUtf8("/dev/fake3 – wird geprüft …"));
        QCOMPARE(rig.ComAus.toolTip(), QString());

        rig.ComAus.showPopup(); // described before the probe ends: the outcome keeps it
        rig.ComAus.hidePopup();
        rig.choose("Com 3"); // chosen while its probe runs
        QSignalSpy edits(&rig.ComAus, &EventCombo::Change);
        QSignalSpy clicks(&rig.ComAus, &EventCombo::Click);
        emit rig.directory.probed(3, error, reason);
        const bool leaves = error == 8002 || error == 8012;
        QCOMPARE(
            rig.entries(),
            leaves ? (QStringList{"Liste aktualisieren", "Box suchen", "Com 2", "Com 4"})
                   : (QStringList{"Liste aktualisieren", "Box suchen", "Com 2", "Com 3", "Com 4"}));
        QCOMPARE(displayed(leaves ? rig.ComAus.toolTip()
                                  : rig.ComAus.itemData(3, Qt::ToolTipRole).toString()),
                 tip);
        const int four = rig.ComAus.findText("Com 4");
        QCOMPARE(displayed(rig.ComAus.itemData(four, Qt::ToolTipRole).toString()),
                 QString::fromUtf8("/dev/fake4 – wird geprüft …"));
        // What the user chose stays in the field, whatever the list does around it.
        QCOMPARE(rig.ComAus.currentText(), QString("Com 3"));
        QCOMPARE(edits.size(), 0);
        QCOMPARE(clicks.size(), 0);
        QVERIFY(rig.messages.shown.isEmpty());

        // The next fill starts afresh: what was left out before is listed again until its
        // probe says otherwise.
        rig.list.FillPortList();
        QCOMPARE(rig.entries().size(), 5);
        QCOMPARE(rig.ComAus.toolTip(), QString());
    }

    void noPortsLeavesTheTwoFixedEntries() {
        Rig rig;
        rig.list.FillPortList();
        QCOMPARE(rig.entries(), (QStringList{"Liste aktualisieren", "Box suchen"}));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void choosing_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("search") << "Box suchen"
                                << "Box suchen!";
        QTest::newRow("port") << "Com 2"
                              << "Box verbinden!";
    }
    void choosing() {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        Window rig;
        rig.port.openErrors = {{2, 0}};
        rig.form.Form_Load();
        rig.typeIntoTheField("x"); // no port: Verbinden off
        QVERIFY(!rig.Verbinden()->isEnabled());
        rig.choose(entry);
        QCOMPARE(rig.Verbinden()->text(), caption);
        QVERIFY(rig.Verbinden()->isEnabled());
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void refreshing() {
        Window rig;
        rig.form.Form_Load();
        rig.port.openErrors = {{4, 0}}; // a port appeared
        // While the message is open: the list is refilled, Verbinden off with its old caption.
        bool offDuringTheMessage = false;
        QString captionDuringTheMessage;
        rig.messages.whileShown = [&] {
            offDuringTheMessage = !rig.Verbinden()->isEnabled();
            captionDuringTheMessage = rig.Verbinden()->text();
        };
        rig.choose("Liste aktualisieren");
        QVERIFY(offDuringTheMessage);
        QCOMPARE(captionDuringTheMessage, QString("Verbindung zur Box herstellen"));
        auto* ComAus = rig.get<QComboBox>("ComAus");
        QCOMPARE(ComAus->itemText(ComAus->count() - 1), QString("Com 4"));
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].text, QString("Liste wurde aktualisiert!"));
        QCOMPARE(rig.messages.shown[0].title, QString("ComPort Liste"));
        QCOMPARE(rig.messages.shown[0].flags, 0);
        QCOMPARE(rig.Verbinden()->text(), QString("Box verbinden!"));
        QVERIFY(!rig.Verbinden()->isEnabled());
        QCOMPARE(ComAus->currentText(), QString());
    }

    void typing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no digit") << "COM" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("a number") << "3" << true;
        QTest::newRow("beyond 16 bits") << "Com 99999" << false;
    }
    void typing() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        Window rig;
        rig.form.Form_Load();
        auto* ComAus = rig.get<QComboBox>("ComAus");
        if (enabled) { // from off
            rig.typeIntoTheField("x");
            QTest::keyClick(ComAus->lineEdit(), Qt::Key_Backspace);
        }
        QCOMPARE(rig.Verbinden()->isEnabled(), !enabled);
        rig.typeIntoTheField(typed);
        QCOMPARE(rig.Verbinden()->isEnabled(), enabled);
        if (enabled) QCOMPARE(rig.Verbinden()->text(), QString("Box verbinden!"));
        QCOMPARE(ComAus->currentText(), typed); // the text itself is left alone
    }
};

QTEST_MAIN(TestPortChoice)
#include "tst_portchoice.moc"
