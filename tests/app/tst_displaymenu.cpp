// The receive display's context menu: how it opens, copying, saving and clearing.
#include "app/form1.h"
#include "app/receivedisplay.h"
#include "app/recording.h"
#include "link/qtcomport.h"
#include "link/trafficlog.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/smalldisk.h"
#include "tests/support/link/stalledfifo.h"
#include "texts/texts.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
template <typename Port> struct MenuRig : WindowRig<Port> {
    template <typename... Args> explicit MenuRig(Args&&... args) : WindowRig<Port>(args...) {
        this->form.Form_Load();
        this->form.show();
        this->form.activateWindow();
        if (!QTest::qWaitForWindowActive(&this->form)) qFatal("the window does not show");
    }
    ~MenuRig() { menu()->hide(); }

    QMenu* menu() const { return this->template get<QMenu>("AnzeigeMenu"); }
    QAction* action(const QString& text) const {
        for (QAction* a : menu()->actions())
            if (a->text() == text) return a;
        qFatal("no menu entry %s", qPrintable(text));
        return nullptr;
    }
    QLabel* anzeige() const { return this->template get<QLabel>("Anzeige"); }

    // A right click as the window system delivers it, at a point of a control.
    void rightClick(QWidget* on, QPoint at) {
        QTest::mouseClick(this->form.windowHandle(), Qt::RightButton, {},
                          on->mapTo(&this->form, at));
    }
    void rightClickDisplay() { rightClick(anzeige(), anzeige()->rect().center()); }
    // The context-menu key: the window system hands the window a keyboard request, which goes
    // to the control with the focus.
    void menuKey() {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(this->form.windowHandle(), &request);
    }
    // Chooses an entry in the open menu with the mouse.
    void choose(const QString& entry) {
        if (!menu()->isVisible()) qFatal("the menu is closed");
        QTest::mouseClick(menu(), Qt::LeftButton, {},
                          menu()->actionGeometry(action(entry)).center());
    }
};
using Rig = MenuRig<FakeComPort>;

const QString kCopy = QStringLiteral("Kopieren");
const QString kSave = QString::fromUtf8("Speichern unter …");
const QString kClear = QString::fromUtf8("Empfangspuffer löschen"); // the button's: Empang…
const QString kRecord = QString::fromUtf8("Mitschnitt in Datei …");

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}
} // namespace

class TestDisplayMenu : public QObject {
    Q_OBJECT
  private slots:
    void rightClickOnTheDisplayOpensIt_data() {
        QTest::addColumn<bool>("frameEnabled");
        QTest::newRow("not connected: display and frame disabled") << false;
        QTest::newRow("connected") << true;
    }
    void rightClickOnTheDisplayOpensIt() {
        QFETCH(bool, frameEnabled);
        Rig rig;
        rig.get("Frame2")->setEnabled(frameEnabled);
        QCOMPARE(rig.anzeige()->isEnabled(), frameEnabled);
        QWidget* focused = QApplication::focusWidget();

        const QPoint at(10, 20);
        rig.rightClick(rig.anzeige(), at);
        QTRY_VERIFY(rig.menu()->isVisible());
        QCOMPARE(rig.menu()->pos(), rig.anzeige()->mapToGlobal(at));
        const QStringList entries{
            rig.menu()->actions()[0]->text(), rig.menu()->actions()[1]->text(),
            rig.menu()->actions()[2]->text(), rig.menu()->actions()[4]->text()};
        QCOMPARE(entries, (QStringList{kCopy, kSave, kRecord, kClear}));
        QVERIFY(rig.menu()->actions()[3]->isSeparator());
        QVERIFY(rig.action(kRecord)->isCheckable());
        QVERIFY(rig.action(kRecord)->isEnabled()); // also with nothing shown yet

        QTest::keyClick(rig.menu(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.menu()->isVisible());
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(rig.anzeige()->focusPolicy(), Qt::NoFocus);
    }

    void rightClickElsewhereOpensNothing_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("the frame around the display") << "Frame2";
        QTest::newRow("the status") << "Status1";
        QTest::newRow("an example reply") << "Beispiel1";
    }
    void rightClickElsewhereOpensNothing() {
        QFETCH(QString, control);
        Rig rig;
        rig.rightClick(rig.get(control), QPoint(3, 3));
        QTest::qWait(50);
        QVERIFY(!rig.menu()->isVisible());
    }

    void theMenuKeyOpensItAtTheDisplay() {
        // Anzeige never has the focus: the key opens the menu where the focused control has
        // no menu of its own, and leaves the focus there.
        Rig rig;
        rig.get("GeManager")->setFocus();
        rig.menuKey();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(rig.anzeige()->geometry().contains(
            rig.anzeige()->parentWidget()->mapFromGlobal(rig.menu()->pos())));
        QCOMPARE(rig.menu()->font().family(), rig.form.font().family()); // the window's font
        QTest::keyClick(rig.menu(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.menu()->isVisible());
        QCOMPARE(QApplication::focusWidget(), rig.get("GeManager"));
    }

    void copyPutsTheTextWithLineBreaksOnTheClipboard() {
        Rig rig;
        rig.form.display().AppendToDisplay(QString::fromUtf8("K01 ü€\r\nE,1101\rraw\nend"));
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kCopy);
        QCOMPARE(rig.clipboard.texts, QStringList{QString::fromUtf8("K01 ü€\nE,1101\nraw\nend")});
        QVERIFY(!rig.menu()->isVisible());
        QCOMPARE(rig.form.display().text(), QString::fromUtf8("K01 ü€\r\nE,1101\rraw\nend"));
    }

    void saveWritesUtf8WithTheSystemsLineEnds() {
        QTemporaryDir dir;
        Rig rig;
        rig.form.display().AppendToDisplay(QString::fromUtf8("K01 ü€\r\nE,1101\r\r"));
        rig.fileDialogs.answer = dir.filePath("first.txt");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kSave);

        QCOMPARE(rig.fileDialogs.asked.size(), 1);
        const auto asked = rig.fileDialogs.asked.first();
        QCOMPARE(asked.proposed, QDir::home().filePath("Empfangspuffer.txt"));
        QVERIFY2(asked.filter.startsWith("Textdatei, UTF-8 (*.txt)"), qPrintable(asked.filter));
#ifdef Q_OS_WIN
        const QByteArray expected = "K01 \xC3\xBC\xE2\x82\xAC\r\nE,1101\r\n\r\n";
#else
        const QByteArray expected = "K01 \xC3\xBC\xE2\x82\xAC\nE,1101\n\n";
#endif
        QCOMPARE(contents(rig.fileDialogs.answer), expected);
        QVERIFY(rig.messages.shown.isEmpty());

        // The next time the dialog proposes the folder saved to; saving again replaces the file.
        rig.form.display().AppendToDisplay("x");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kSave);
        QCOMPARE(rig.fileDialogs.asked.last().proposed, dir.filePath("Empfangspuffer.txt"));
        QCOMPARE(contents(rig.fileDialogs.answer), expected + "x");
    }

    // A folder that takes no new file: the file could only be overwritten in place, which a
    // crash in the middle would leave half new, half old. The user is asked; No leaves the
    // file as it is, Yes writes it.
    void overwritingInPlaceOnlyWhenTheUserAgrees() {
        SmallDisk disk;
        if (!disk.mounted()) QSKIP(SmallDisk::kCannotMount);
        const QString path = disk.filePath("Empfangspuffer.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old\n");
        }
        disk.fillNames();
        Rig rig;
        rig.form.display().AppendToDisplay("new\r");
        rig.fileDialogs.answer = path;
        for (const int answer : {int(MessageBoxes::No), int(MessageBoxes::Yes)}) {
            rig.messages.shown.clear();
            rig.messages.answers = {answer};
            rig.rightClickDisplay();
            QTRY_VERIFY(rig.menu()->isVisible());
            rig.choose(kSave);
            QCOMPARE(rig.messages.shown.size(), 1); // the question, and nothing after
            const auto& asked = rig.messages.shown.first();
            QCOMPARE(asked.title, QString("Speichern unter"));
            QCOMPARE(asked.flags, 0x134); // Yes/No, warning, No the default
            QVERIFY2(asked.text.startsWith(
                         QString::fromUtf8("In diesem Ordner kann keine neue Datei angelegt "
                                           "werden:\r") +
                         QDir::toNativeSeparators(path) + "\r\r"),
                     qPrintable(asked.text));
            QCOMPARE(contents(path),
                     answer == MessageBoxes::Yes ? QByteArray("new\n") : QByteArray("old\n"));
        }
        QCOMPARE(disk.names(), QStringList{"Empfangspuffer.txt"});
    }

    void cancellingTheDialogWritesNothing() {
        QTemporaryDir dir;
        Rig rig;
        rig.form.display().AppendToDisplay("abc\r");
        rig.fileDialogs.answer.clear();
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kSave);
        QCOMPARE(rig.fileDialogs.asked.size(), 1);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void aFailedSaveIsTold_data() {
        QTest::addColumn<QString>("file"); // in a fresh folder
        QTest::newRow("folder missing") << "missing/x.txt";
        QTest::newRow("a folder by that name") << "folder";
        QTest::newRow("a named pipe") << "pipe.txt"; // stays a pipe
    }
    void aFailedSaveIsTold() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.txt")).constData(), 0600), 0);
        Rig rig;
        rig.form.display().AppendToDisplay("abc\r");
        rig.fileDialogs.answer = dir.filePath(file);
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kSave);
        QCOMPARE(rig.messages.shown.size(), 1);
        const auto& told = rig.messages.shown.first();
        QCOMPARE(told.flags, 0x10);
        QCOMPARE(told.title, QString("Speichern unter"));
        QVERIFY2(told.text.startsWith("Der Empfangspuffer konnte nicht gespeichert werden:\r" +
                                      QDir::toNativeSeparators(dir.filePath(file)) + "\r\r"),
                 qPrintable(told.text));
        QVERIFY(told.text.size() > told.text.lastIndexOf('\r') + 1); // a reason follows
        QVERIFY(!QFileInfo(dir.filePath(file)).isFile());
        QCOMPARE(QFileInfo(dir.filePath("pipe.txt")).isFile(), false);
        QVERIFY(QFileInfo::exists(dir.filePath("pipe.txt")));
    }

    // A recording from the menu: the same traffic log as --log, appending, the entry checked
    // while it runs; unchecking stops it.
    void recordingFromTheMenu() {
        QTemporaryDir dir;
        const QString path = dir.filePath("mitschnitt.log");
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier recording\n");
        }
        BoxSimProcess sim({"--kind", "mitcr"});
        MenuRig<QtComPort> rig(PortMap({sim.path()}, false));
        chooseFromList(rig.template get<EventCombo>("ComAus"), "Com 1");
        rig.template get<QPushButton>("Verbinden")->click();
        QVERIFY(rig.port.isOpen());

        rig.fileDialogs.answer = path;
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kRecord);
        QCOMPARE(rig.fileDialogs.asked.size(), 1);
        QVERIFY(rig.fileDialogs.asked[0].appending); // an existing file is no question
        QCOMPARE(rig.fileDialogs.asked[0].proposed,
                 QDir::home().filePath("boxtest-Mitschnitt.log"));
        QVERIFY(rig.action(kRecord)->isChecked());

        auto* send = rig.template get<QLineEdit>("Sendepuffer");
        send->setText("I");
        QTest::keyClick(send, Qt::Key_Return);
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kRecord); // unchecks: stops
        QVERIFY(!rig.action(kRecord)->isChecked());
        send->setText("1");
        QTest::keyClick(send, Qt::Key_Return); // not recorded any more

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), QString("an earlier recording"));
        for (QString& line : lines)
            line = line.mid(24); // without the time
        QCOMPARE(lines,
                 (QStringList{"-- Mitschnitt begonnen", "-- Com 1 ist geöffnet: " + sim.path(),
                              "tx I<CR>", "rx MUX-8 V3.2<CR><LF>", "-- Mitschnitt beendet"}));
        QVERIFY(rig.messages.shown.isEmpty());
    }

    void aRecordingThatCannotStartIsTold() {
        QTemporaryDir dir;
        Rig rig;
        rig.fileDialogs.answer = dir.filePath("missing/mitschnitt.log");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kRecord);
        QVERIFY(!rig.action(kRecord)->isChecked());
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0].title, QString("Mitschnitt in Datei"));
        QVERIFY(rig.messages.shown[0].text.startsWith(
            "Der Mitschnitt kann nicht geschrieben werden:\r" +
            QDir::toNativeSeparators(rig.fileDialogs.answer)));
    }

    // A recording into a named pipe whose reader opened it and never reads, and a burst of
    // 200 KiB from the box: the window goes on at once, an example's exchange ends as soon as
    // its reply is there, and once the reader has taken nothing for a few seconds the
    // recording stops, told once as the menu's recording.
    void aRecordingWhoseReaderStopsReading() {
        const StalledFifo stalled("mitschnitt.fifo", false);
        QVERIFY(stalled.isValid());
        const QString fifo = stalled.path();
        BoxSimProcess sim({"--kind", "mitcr", "--burst", "15000"}); // 15,000 lines of 14 bytes
        MenuRig<QtComPort> rig(PortMap({sim.path()}, false));
        chooseFromList(rig.template get<EventCombo>("ComAus"), "Com 1");
        rig.template get<QPushButton>("Verbinden")->click();
        QVERIFY(rig.port.isOpen());
        rig.fileDialogs.answer = fifo;
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        rig.choose(kRecord);
        QVERIFY(rig.form.recording().running());

        sim.burst();
        // The burst goes into the display while the pipe is full; then an example: its reply
        // at once.
        QTRY_VERIFY(rig.anzeige()->text().contains("K00+"));
        for (QString before; before != rig.anzeige()->text();) {
            before = rig.anzeige()->text();
            QTest::qWait(300);
        }
        QElapsedTimer took;
        took.start();
        rig.template get<QPushButton>("Anf1")->click();
        QCOMPARE(rig.template get<QLabel>("Beispiel1")->text(), QString("MUX-8 V3.2"));
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));

        QTRY_COMPARE_WITH_TIMEOUT(rig.messages.shown.size(), 1, 15000);
        const auto& told = rig.messages.shown[0];
        QCOMPARE(told.title, QString("Mitschnitt in Datei"));
        QCOMPARE(told.text, "Der Mitschnitt kann nicht weiter geschrieben werden:\r" +
                                QDir::toNativeSeparators(fifo) + "\r\r" + texts::readerStalled() +
                                "\r\rEs wird nichts mehr mitgeschnitten.");
        QVERIFY(!rig.form.recording().running());
        QVERIFY(!rig.action(kRecord)->isChecked());
        QTest::qWait(500);
        QCOMPARE(rig.messages.shown.size(), 1);
    }

    // --log shows in the menu as a recording that runs; unchecking stops it.
    void theLogOfTheCommandLineIsARecording() {
        QTemporaryDir dir;
        const QString path = dir.filePath("traffic.log");
        auto log = std::make_unique<TrafficLog>(path);
        QVERIFY(log->open());
        Rig rig;
        rig.form.recording().adopt(std::move(log), path);
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(rig.action(kRecord)->isChecked());
        rig.choose(kRecord);
        QVERIFY(!rig.form.recording().running());
        QVERIFY(rig.fileDialogs.asked.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("-- Mitschnitt beendet\n"));
    }

    void anEmptyDisplayHasNothingToCopyOrSave() {
        Rig rig;
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(!rig.action(kCopy)->isEnabled());
        QVERIFY(!rig.action(kSave)->isEnabled());
        QTest::keyClick(rig.menu(), Qt::Key_Escape);
        rig.form.display().AppendToDisplay("a");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(rig.action(kCopy)->isEnabled());
        QVERIFY(rig.action(kSave)->isEnabled());
    }

    void clearingOnlyWhileTheButtonIsEnabled() {
        // Connected to a box, the entry clears as the button does; once the line is gone and
        // the window shows itself unconnected, also while the menu is open, it cannot.
        BoxSimProcess sim;
        QVERIFY(sim.started());
        MenuRig<QtComPort> rig(PortMap({sim.path()}, false));
        auto* clear = rig.get<QPushButton>("ClearAnzeige");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(!rig.action(kClear)->isEnabled());
        QTest::keyClick(rig.menu(), Qt::Key_Escape);

        chooseFromList(rig.template get<EventCombo>("ComAus"), "Com 1");
        rig.template get<QPushButton>("Verbinden")->click();
        QVERIFY(clear->isEnabled());
        rig.form.display().AppendToDisplay("K00+0012.345\r\n");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(rig.action(kClear)->isEnabled());
        rig.choose(kClear);
        QCOMPARE(rig.form.display().text(), QString());

        rig.form.display().AppendToDisplay("K00+0012.345\r\n");
        rig.rightClickDisplay();
        QTRY_VERIFY(rig.menu()->isVisible());
        QVERIFY(rig.action(kClear)->isEnabled());
        sim.unplug();
        QTRY_VERIFY(!clear->isEnabled());
        QVERIFY(!rig.action(kClear)->isEnabled());
        emit rig.action(kClear)->triggered(); // as a click that came too late
        QCOMPARE(rig.form.display().text(), QString("K00+0012.345\r\n"));
        QCOMPARE(rig.messages.texts().size(), 1); // the port that is gone, nothing else
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true); // as QTEST_MAIN does
    if (const int exitCode = SmallDisk::runAsRootToItself(argc, argv); exitCode >= 0)
        return exitCode;
    TestDisplayMenu test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_displaymenu.moc"
