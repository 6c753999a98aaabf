// The window as built: its controls, their states, tab order, wiring, start-up, shut-down,
// resizing, the shell shortcuts and the real message boxes.
#include "app/closeontermination.h"
#include "app/eventcombo.h"
#include "app/form1.h"
#include "app/layout.h"
#include "app/qtmessageboxes.h"
#include "app/receivedisplay.h"
#include "boxtest/version.h"
#include "cli/terminationsignals.h"
#include "link/qtcomport.h"
#include "link/trafficlog.h"
#include "tests/support/app/simwindow.h"
#include "tests/support/app/windowrig.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/fakes.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <csignal>
#include <functional>

namespace {
// Opens the list with a click on the arrow and clicks the entry in it.
void pickWithMouse(QComboBox* combo, const QString& entry) {
    const int index = combo->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
    QTRY_VERIFY(combo->view()->isVisible());
    QAbstractItemView* list = combo->view();
    const QModelIndex item = combo->model()->index(index, combo->modelColumn());
    list->scrollTo(item);
    // A click in the list right after the one that opened it counts as part of that one.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QTRY_VERIFY(!list->isVisible());
}

// One step of the wheel with the pointer over the drop-down arrow, delivered as the window
// system delivers it: a spontaneous event to the widget under the pointer.
void wheelDownOverArrow(QComboBox* combo) {
    const QPointF at(combo->width() - 4, combo->height() / 2);
    QCOMPARE(combo->window()->childAt(combo->mapTo(combo->window(), at.toPoint())), combo);
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(combo, &wheel);
}

struct Rig : WindowRig<FakeComPort> {
    Rig() {
        port.openErrors = {{1, 0}, {3, 0}};
        form.Form_Load();
    }
    void show() {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};
} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
  private slots:
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        auto row = [](const char* name, const char* kind, const char* container,
                      const char* caption, int l, int t, int w, int h, bool enabled = true,
                      bool visible = true) {
            QTest::newRow(name) << kind << container << QString::fromUtf8(caption)
                                << QRect(l, t, w, h) << enabled << visible;
        };
        row("Label1", "QLabel", "Form1", "", 0, 0, 9015, 855);
        row("Image3", "QLabel", "Form1", "", 240, 0, 1335, 855);
        row("Image1", "QLabel", "Form1", "", 2400, 0, 4275, 795);
        row("Image2", "QLabel", "Form1", "", 7440, 0, 1305, 855);
        row("Frame3", "QGroupBox", "Form1", "Com-Schnittstelle zur Box verwalten:", 0, 960, 9015,
            1575);
        row("Frame1", "QGroupBox", "Form1", "Voreingestellte Beispiel-Kommandos:", 0, 2760, 2895,
            3135, false);
        row("Frame4", "QGroupBox", "Form1", "Sendepuffer", 3240, 2760, 2775, 1335, false);
        row("Frame5", "QGroupBox", "Form1", "Zelk-Kommando", 3240, 4200, 2775, 2415, true, false);
        row("Frame2", "QGroupBox", "Form1", "Empfangspuffer", 6120, 2760, 2925, 3855, false);
        row("GeManager", "QPushButton", "Form1", "Gerätemanager starten ...", 120, 6120, 2055, 375);
        row("Label11", "QLabel", "Form1", " Tel.: 0123 456789-0", 5520, 6745, 1815, 350);
        row("Status1", "ClickLabel", "Frame3",
            "Bitte wählen Sie erst die RS232-Schnittstelle, an welcher die Box angeschlossen ist:",
            120, 240, 5415, 1215);
        row("Label4", "QLabel", "Frame3", "Schnittstelle wählen", 5880, 240, 1575, 255);
        row("ComAus", "EventCombo", "Frame3", "", 5880, 480, 1695, 315);
        row("Verbinden", "QPushButton", "Frame3", "Verbindung zur Box herstellen", 5880, 960, 2415,
            375);
        row("Anf1", "QPushButton", "Frame1", "Kommando1", 120, 360, 2655, 255, false);
        row("Beispiel1", "QLabel", "Frame1", "", 120, 720, 2655, 345);
        row("Anf2", "QPushButton", "Frame1", "Kommando2", 120, 1320, 2655, 255, false);
        row("Beispiel2", "QLabel", "Frame1", "", 120, 1680, 2655, 345);
        row("Anf3", "QPushButton", "Frame1", "Kommando3", 120, 2280, 2655, 255, false);
        row("Beispiel3", "QLabel", "Frame1", "", 120, 2640, 2655, 345);
        row("Label5", "QLabel", "Frame4",
            "Hier können Sie einen Befehl bzw. ein Kommando eingeben und mit Enter zur Box "
            "schicken.",
            120, 240, 2535, 615, false);
        row("Sendepuffer", "QLineEdit", "Frame4", "", 120, 960, 2415, 285);
        row("Label10", "QLabel", "Frame5",
            "Hier können Sie ein Zelk- Kommando einstellen und zur Box schicken.", 120, 240, 2535,
            615);
        row("Label6", "QLabel", "Frame5", "Kanal", 120, 960, 495, 255);
        row("Label7", "QLabel", "Frame5", "Firmennr.", 960, 960, 855, 255);
        row("Label9", "QLabel", "Frame5", "Fußtaster", 1920, 960, 735, 255);
        row("Kanal", "EventCombo", "Frame5", "", 120, 1200, 615, 315);
        row("FNum", "EventCombo", "Frame5", "", 840, 1200, 975, 315);
        row("Fußtaster", "QCheckBox", "Frame5", "ein", 2040, 1200, 615, 255);
        row("Label8", "QLabel", "Frame5", "Anzahl-Messungen", 120, 1680, 1455, 255);
        row("Anzahl", "EventCombo", "Frame5", "", 120, 1920, 1095, 315);
        row("Command1", "QPushButton", "Frame5", "abschicken", 1560, 1850, 1095, 375);
        row("Anzeige", "QLabel", "Frame2", "", 120, 240, 2685, 3135);
        row("ClearAnzeige", "QPushButton", "Frame2", "Empangspuffer löschen", 120, 3480, 1935, 255,
            false);
    }
    void controls() {
        // Geometry after start-up and the first resize: the receive frame and the bottom row
        // sit where the smallest window puts them.
        QFETCH(QString, kind);
        QFETCH(QString, container);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        Rig rig;
        rig.show();
        QWidget* w = rig.get(QTest::currentDataTag());
        QCOMPARE(QString(w->metaObject()->className()), kind);
        QCOMPARE(w->parentWidget()->objectName(), container);
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            text = c->currentText();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text();
        QCOMPARE(text, caption);
        const QRect px(rig.form.px(twips.x()), rig.form.px(twips.y()), rig.form.px(twips.width()),
                       rig.form.px(twips.height()));
        QCOMPARE(w->geometry(), px);
        // the control's own flags; a frame's state does not change them
        QCOMPARE(!w->testAttribute(Qt::WA_ForceDisabled), enabled);
        QCOMPARE(!w->isHidden(), visible);
    }

    void looks() {
        Rig rig;
        auto background = [&](const char* name) {
            return rig.get(name)->palette().color(QPalette::Window);
        };
        auto text = [&](const char* name) {
            return rig.get(name)->palette().color(QPalette::WindowText);
        };
        QCOMPARE(background("Status1"), QColor(255, 255, 128));
        QCOMPARE(text("Status1"), QColor(0, 0, 0));
        QCOMPARE(background("Label1"), QColor(255, 255, 255));
        QCOMPARE(background("Label3"), QColor(255, 255, 255));
        QCOMPARE(text("Label3"), QColor(0, 0, 255));
        QVERIFY(rig.get("Label3")->font().underline());
        QCOMPARE(rig.get("Label3")->font().pointSizeF(), 9.75);
        for (const char* name : {"Anzeige", "Beispiel1", "Beispiel2", "Beispiel3"}) {
            QCOMPARE(background(name), QColor(0, 0, 0));
            QCOMPARE(text(name), QColor(255, 255, 255));
            QCOMPARE(rig.get(name)->font().pointSizeF(), 9.75);
        }
        for (const char* name : {"Label2", "Label11", "Label3", "Status1", "Anzeige", "Beispiel1"})
            QCOMPARE(rig.get<QLabel>(name)->frameShape(), QFrame::Box);
        for (const char* name : {"Label4", "Label5", "Label6", "Label10"})
            QCOMPARE(rig.get<QLabel>(name)->frameShape(), QFrame::NoFrame);
        QCOMPARE(rig.form.windowTitle(), QString("Z e l k  Box-Test"));
        QVERIFY(!rig.form.windowIcon().isNull());
        for (const char* name : {"Image1", "Image2", "Image3"}) {
            QVERIFY(!rig.get<QLabel>(name)->pixmap().isNull());
            QVERIFY(rig.get<QLabel>(name)->hasScaledContents());
        }
    }

    void framesDisableWithoutChangingTheirControls() {
        Rig rig;
        rig.show();
        auto* send = rig.get<QLineEdit>("Sendepuffer");
        QVERIFY(!send->isEnabled());
        QVERIFY(send->isEnabledTo(rig.get("Frame4")));
        send->setFocus();
        QVERIFY(!send->hasFocus());
        auto* kanal = rig.get("Kanal");
        QVERIFY(!kanal->isVisible());
        QVERIFY(!kanal->isHidden());
    }

    void startUp() {
        Rig rig;
        const FormState& s = rig.form.state();
        QVERIFY(s.Idle);
        QVERIFY(s.ChangeEnabled);
        QCOMPARE(int(s.DisplayLines), 11);
        for (const char* name : {"FNum", "Anzahl"}) {
            auto* box = rig.get<QComboBox>(name);
            QCOMPARE(box->count(), 999);
            QCOMPARE(box->itemText(0), QString("1"));
            QCOMPARE(box->itemText(998), QString("999"));
            QCOMPARE(box->currentText(), QString());
        }
        auto* kanal = rig.get<QComboBox>("Kanal");
        QCOMPARE(kanal->count(), 16);
        QCOMPARE(kanal->itemText(15), QString("16"));
        auto* comAus = rig.get<QComboBox>("ComAus");
        QCOMPARE(comAus->count(), 4);
        QCOMPARE(comAus->itemText(3), QString("Com 3"));
        QCOMPARE(comAus->currentText(), QString());
        QVERIFY(rig.get("Verbinden")->isEnabled()); // a click searches all ports
        QCOMPARE(rig.form.size(), QSize(rig.form.px(9015), rig.form.px(7200)));
        QVERIFY(!rig.port.isOpen());
    }

    // Tab walks the controls that can take the focus in their tab order, and wraps around.
    void focusAndTabOrder_data() {
        QTest::addColumn<bool>("everyControl"); // every frame and control enabled and shown
        QTest::addColumn<QStringList>("visited");
        QTest::newRow("at start-up") << false << QStringList{"GeManager", "Verbinden", "ComAus"};
        QTest::newRow("every control")
            << true << QStringList{"Anf1",         "Anf2",      "Anf3",  "Sendepuffer", "GeManager",
                                   "ClearAnzeige", "Kanal",     "FNum",  "Fußtaster",   "Anzahl",
                                   "Command1",     "Verbinden", "ComAus"};
    }
    void focusAndTabOrder() {
        QFETCH(bool, everyControl);
        QFETCH(QStringList, visited);
        Rig rig;
        if (everyControl) {
            for (QWidget* w : rig.form.findChildren<QWidget*>())
                w->setEnabled(true);
            rig.get("Frame5")->setVisible(true);
        }
        rig.show();
        QCOMPARE(QApplication::focusWidget(), rig.get("ComAus"));
        QStringList seen;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, visited);
    }

    void comboEvents_data() {
        // Steps: "pick:E" opens the list with the mouse and clicks entry E; "type:T" types T;
        // "focus:N" clicks control N; "wheel" turns the wheel one step down over the combo box;
        // anything else names a key pressed where the focus is.
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled"); // Verbinden
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("messages");
        const QString designed = "Verbindung zur Box herstellen";
        auto row = [](const char* name, const char* combo, const QStringList& steps, int clicks,
                      int changes, const QString& text, bool enabled, const QString& caption,
                      const QStringList& messages = {}) {
            QTest::newRow(name) << combo << steps << clicks << changes << text << enabled << caption
                                << messages;
        };
        row("pick", "ComAus", {"pick:Box suchen"}, 1, 0, "Box suchen", true, "Box suchen!");
        row("pick refresh", "ComAus", {"pick:Liste aktualisieren"}, 1, 0, "", false,
            "Box verbinden!", {"Liste wurde aktualisiert!"});
        row("pick, edit back", "ComAus", {"pick:Com 1", "Backspace", "type:1"}, 1, 2, "Com 1", true,
            "Box verbinden!");
        row("pick, edit away", "ComAus", {"pick:Com 1", "Backspace"}, 1, 1, "Com ", false,
            "Box verbinden!");
        row("pick, retype it", "ComAus", {"pick:Com 1", "Ctrl+A", "type:Com 1"}, 1, 5, "Com 1",
            true, "Box verbinden!");
        row("pick, edit, pick again", "ComAus", {"pick:Com 1", "Backspace", "pick:Com 1"}, 2, 1,
            "Com 1", true, "Box verbinden!");
        row("type an entry, Tab", "ComAus", {"type:Box suchen", "Tab"}, 0, 10, "Box suchen", false,
            designed);
        row("type an entry, Enter", "ComAus", {"type:Box suchen", "Return"}, 0, 10, "Box suchen",
            false, designed);
        row("type refresh, Tab", "ComAus", {"type:Liste aktualisieren", "Tab"}, 0, 19,
            "Liste aktualisieren", false, designed);
        row("type refresh, Enter", "ComAus", {"type:Liste aktualisieren", "Return"}, 0, 19,
            "Liste aktualisieren", false, designed);
        row("type an entry, open and close the list", "ComAus", {"type:Com 3", "F4", "Escape"}, 0,
            5, "Com 3", true, "Box verbinden!");
        row("arrow key in the closed field", "ComAus", {"pick:Box suchen", "Down"}, 2, 0, "Com 1",
            true, "Box verbinden!");
        row("wheel with focus", "ComAus", {"pick:Box suchen", "wheel"}, 2, 0, "Com 1", true,
            "Box verbinden!");
        row("wheel without focus", "ComAus", {"focus:GeManager", "wheel"}, 0, 0, "", true,
            designed);
        row("Kanal: pick", "Kanal", {"pick:12"}, 1, 0, "12", true, designed);
        row("Kanal: type an entry, Tab", "Kanal", {"type:12", "Tab"}, 0, 2, "12", true, designed);
        row("Kanal: wheel without focus", "Kanal", {"focus:GeManager", "wheel"}, 0, 0, "", true,
            designed);
        row("FNum: type an entry, Enter", "FNum", {"type:7", "Return"}, 0, 1, "7", true, designed);
        row("Anzahl: pick, edit back", "Anzahl", {"pick:3", "Backspace", "type:3"}, 1, 2, "3", true,
            designed);
    }
    void comboEvents() {
        // A choice from the list is a click, typing is a change, never both; typing an entry's
        // text and leaving the field or pressing Enter choose nothing. Real key, mouse and wheel
        // events on the shown window.
        QFETCH(QString, combo);
        QFETCH(QStringList, steps);
        QFETCH(int, clicks);
        QFETCH(int, changes);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QString, caption);
        QFETCH(QStringList, messages);
        Rig rig;
        rig.get("Frame5")->show(); // as for a connected "Zelk" box
        rig.show();
        auto* box = rig.get<EventCombo>(combo);
        box->setFocus();
        QSignalSpy clickSpy(box, &EventCombo::Click);
        QSignalSpy changeSpy(box, &EventCombo::Change);
        for (const QString& step : steps) {
            if (step.startsWith("pick:")) {
                pickWithMouse(box, step.mid(5));
            } else if (step.startsWith("type:")) {
                QTest::keyClicks(QApplication::focusWidget(), step.mid(5));
            } else if (step.startsWith("focus:")) {
                QTest::mouseClick(rig.get(step.mid(6)), Qt::LeftButton);
                QVERIFY(!box->hasFocus());
            } else if (step == "wheel") {
                const bool focused = box->hasFocus();
                wheelDownOverArrow(box);
                QCOMPARE(box->hasFocus(), focused); // the wheel takes no focus
            } else {
                const QKeySequence key(step);
                QTest::keyClick(QApplication::focusWidget(), key[0].key(),
                                key[0].keyboardModifiers());
            }
        }
        QCOMPARE(clickSpy.size(), clicks);
        QCOMPARE(changeSpy.size(), changes);
        QCOMPARE(box->currentText(), text);
        auto* verbinden = rig.get<QPushButton>("Verbinden");
        QCOMPARE(verbinden->isEnabled(), enabled);
        QCOMPARE(verbinden->text(), caption);
        QCOMPARE(rig.messages.texts(), messages);
    }

    void comboTextsByCode() {
        // Text set by code is a change; the list showing an entry or being refilled is neither.
        Rig rig;
        auto* comAus = rig.get<EventCombo>("ComAus");
        QSignalSpy clicks(comAus, &EventCombo::Click);
        QSignalSpy changes(comAus, &EventCombo::Change);
        comAus->setCurrentIndex(3);
        QCOMPARE(comAus->currentText(), QString("Com 3"));
        QCOMPARE(changes.size(), 0);
        comAus->setEditText("Com 1");
        QCOMPARE(changes.size(), 1);
        comAus->setEditText("Com 3"); // the current entry's text, still set by code
        QCOMPARE(changes.size(), 2);
        comAus->clear();
        comAus->addItems({"a", "b"});
        comAus->setCurrentIndex(-1);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(clicks.size(), 0);
    }

    void messageBoxButtons_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("words"); // left to right on the screen
        QTest::addColumn<QString>("defaultWord");
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("escapeAnswer"); // 0: Escape and the close box do nothing
        QTest::addColumn<bool>("qtGerman");    // with Qt's own German catalogue
        const QStringList ari{"Abbrechen", "Wiederholen", "Ignorieren"};
        QTest::newRow("Abort, Retry, Ignore") << 0x242 << ari << "Ignorieren" << 5 << 0 << false;
        QTest::newRow("Abort, Retry, Ignore, Qt's German")
            << 0x242 << ari << "Ignorieren" << 5 << 0 << true;
        QTest::newRow("OK") << 0x30 << QStringList{"OK"} << "OK" << 1 << 1 << false;
        QTest::newRow("Yes, No, Cancel")
            << 0x3 << QStringList{"&Ja", "&Nein", "Abbrechen"} << "&Ja" << 6 << 2 << false;
        QTest::newRow("Yes, No, second default")
            << 0x104 << QStringList{"&Ja", "&Nein"} << "&Nein" << 7 << 0 << false;
        // as boxtest-check answers it
        QTest::newRow("Yes, No, a third default: the first")
            << 0x204 << QStringList{"&Ja", "&Nein"} << "&Ja" << 6 << 0 << false;
    }
    void messageBoxButtons() {
        // The real modal box: buttons in the order the flag value names them, the default one
        // focused and answering Enter, Escape and closing only where Windows allows them.
        QFETCH(int, flags);
        QFETCH(QStringList, words);
        QFETCH(QString, defaultWord);
        QFETCH(int, defaultAnswer);
        QFETCH(int, escapeAnswer);
        QFETCH(bool, qtGerman);
        QTranslator* german = qtGerman ? installQtGerman(*qApp) : nullptr;
        const auto uninstall = qScopeGuard([german] { delete german; });
        if (qtGerman && !german)
            QSKIP("Qt's German catalogue is not installed (qt6-translations-l10n)");
        if (german) // the words come from Qt
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Retry"),
                     QString("Wiederholen"));

        QtMessageBoxes boxes;
        QStringList seenWords;
        QString seenDefault;
        bool defaultFocused = false;
        bool closedByEscape = false;
        bool closedByCloseBox = false;
        // Runs once the box is open, as the user; whatever happens, the box ends.
        auto whenOpen = [](std::function<void(QMessageBox*)> act) {
            QTimer::singleShot(0, [act] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                box->activateWindow();
                if (QTest::qWaitForWindowActive(box)) act(box);
                if (box->isVisible()) box->done(0);
            });
        };
        whenOpen([&](QMessageBox* box) {
            QList<QAbstractButton*> shown;
            for (QAbstractButton* b : box->buttons())
                if (b->isVisible()) shown << b;
            std::sort(shown.begin(), shown.end(), [box](QAbstractButton* a, QAbstractButton* b) {
                return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
            });
            for (QAbstractButton* b : shown)
                seenWords << b->text();
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            defaultFocused = QApplication::focusWidget() == box->defaultButton();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(boxes.show({"Text", flags, "Titel", {}}), defaultAnswer);
        QCOMPARE(seenWords, words);
        QCOMPARE(seenDefault, defaultWord);
        QVERIFY(defaultFocused);

        whenOpen([&](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            closedByEscape = !box->isVisible();
            if (closedByEscape) return;
            box->close(); // as the close box in the title bar does
            closedByCloseBox = !box->isVisible();
            if (!closedByCloseBox) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(boxes.show({"Text", flags, "Titel", {}}),
                 escapeAnswer ? escapeAnswer : defaultAnswer);
        QCOMPARE(closedByEscape, escapeAnswer != 0);
        QVERIFY(!closedByCloseBox);
    }

    void messageBoxDetail() {
        // The cause stands beneath the text, its lines broken at each CR; device names in it
        // show as they are, never as markup.
        QtMessageBoxes boxes;
        QString text, informative;
        Qt::TextFormat format = Qt::RichText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text();
            informative = box->informativeText();
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel"))
                format = label->textFormat();
            box->done(0);
        });
        const Message message{"ComPort 1 ist bereits geöffnet!", Message::Exclamation,
                              "ComPort 1 Fehler", "<b>/dev/tty&amp;</b> wird\rbenutzt."};
        boxes.show(message);
        QCOMPARE(text, QString::fromUtf8("ComPort 1 ist bereits geöffnet!"));
        QCOMPARE(informative, QString("<b>/dev/tty&amp;</b> wird\nbenutzt."));
        QCOMPARE(format, Qt::PlainText);
    }

    void resizing_data() {
        QTest::addColumn<int>("height"); // outer height in twips
        QTest::addColumn<int>("lines");
        QTest::newRow("7575") << 7575 << 11;
        QTest::newRow("7825") << 7825 << 12;
        QTest::newRow("7950 rounds to even") << 7950 << 12;
        QTest::newRow("8075") << 8075 << 13;
        QTest::newRow("8200 rounds to even") << 8200 << 14;
        QTest::newRow("12000") << 12000 << 29;
    }
    void resizing() {
        QFETCH(int, height);
        QFETCH(int, lines);
        QCOMPARE(int(ResizeLayout::forOuterSize(9165, height).displayLines), lines);

        Rig rig;
        rig.show();
        const int width = 10965; // outer width in twips
        rig.form.resize(rig.form.px(width - 150), rig.form.px(height - 375));
        QTRY_COMPARE(int(rig.form.state().DisplayLines), lines);
        // the pixel grid may round the size a little: place by the size the window has
        const double W = rig.form.twips(rig.form.width()) + 150;
        const double H = rig.form.twips(rig.form.height()) + 375;
        auto top = [&](const char* name) { return rig.get(name)->y(); };
        QCOMPARE(top("Label2"), rig.form.px(H - 830));
        QCOMPARE(top("Label3"), rig.form.px(H - 830));
        QCOMPARE(top("Label11"), rig.form.px(H - 830));
        QCOMPARE(top("ClearAnzeige"), rig.form.px(H - 4095));
        QCOMPARE(rig.get("Frame2")->size(), QSize(rig.form.px(W - 6240), rig.form.px(H - 3720)));
        QCOMPARE(rig.get("Anzeige")->size(), QSize(rig.form.px(W - 6480), rig.form.px(H - 4440)));
        QCOMPARE(rig.get("Frame3")->width(), rig.form.px(9015));
    }

    void resizingTrimsOneLine() {
        Rig rig;
        rig.show();
        rig.form.resize(rig.form.px(9015), rig.form.px(8200 - 375)); // 14 lines
        QTRY_COMPARE(int(rig.form.state().DisplayLines), 14);
        rig.form.display().AppendToDisplay(QString("L\r").repeated(14));
        rig.form.resize(rig.form.px(9015), rig.form.px(7200)); // back to 11
        QTRY_COMPARE(int(rig.form.state().DisplayLines), 11);
        QCOMPARE(rig.form.display().text().count('\r'), 13);
    }

    void maximisingAndRestoringResizeOnce() {
        // One maximise or restore runs Form_Resize once: a display over its limit loses at
        // most one line each time, and none when the new size has room for it.
        Rig rig;
        rig.show();
        const FormState& s = rig.form.state();
        auto lines = [&] { return int(rig.form.display().text().count('\r')); };
        rig.form.resize(rig.form.px(9015), rig.form.px(8200 - 375)); // 14 lines
        QTRY_COMPARE(int(s.DisplayLines), 14);
        rig.form.display().AppendToDisplay(QString("L\r").repeated(14));
        rig.form.resize(rig.form.px(9015), rig.form.px(7200)); // 11 lines
        QTRY_COMPARE(int(s.DisplayLines), 11);
        QCOMPARE(lines(), 13);

        rig.form.showMaximized();
        QTRY_VERIFY(s.DisplayLines > 13);
        QCOMPARE(lines(), 13);
        const int full = s.DisplayLines;
        rig.form.display().AppendToDisplay(QString("L\r").repeated(full - 13));
        QCOMPARE(lines(), full);

        rig.form.showNormal();
        QTRY_COMPARE(int(s.DisplayLines), 11);
        QTest::qWait(50); // room for a second run, were there one
        QCOMPARE(lines(), full - 1);

        rig.form.showMinimized();
        QTest::qWait(50);
        QCOMPARE(lines(), full - 1);
        rig.form.showNormal(); // back from minimised, same size
        QTRY_COMPARE(lines(), full - 2);
        QTest::qWait(50);
        QCOMPARE(lines(), full - 2);
        QCOMPARE(int(s.DisplayLines), 11);
    }

    void neverSmallerThanDesigned() {
        Rig rig;
        rig.show();
        rig.form.resize(100, rig.form.px(9000));
        QTRY_COMPARE(rig.form.width(), rig.form.px(9015));
        QCOMPARE(rig.form.height(), rig.form.px(9000));
    }

    void minimisingChangesNothing() {
        Rig rig;
        rig.show();
        rig.form.state().DisplayLines = 17;
        rig.form.showMinimized();
        rig.form.Form_Resize();
        QCOMPARE(int(rig.form.state().DisplayLines), 17);
    }

    // Which version runs, without a caption changed: the maker's logo tells it.
    void theLogoTellsTheVersion() {
        Rig rig;
        QCOMPARE(rig.get("Image1")->toolTip(), QString("boxtest ") + BOXTEST_VERSION);
    }

    void shellShortcuts() {
        Rig rig;
        rig.show();
        QTest::mouseClick(rig.get("Label3"), Qt::LeftButton);
        QCOMPARE(rig.shell.requests, QStringList{"open " + Form1::kHomePage});
        QVERIFY(QUrl(Form1::kHomePage).host().endsWith(".example"));
        QTest::mouseClick(rig.get("GeManager"), Qt::LeftButton);
        QTest::mouseClick(rig.get("GeManager"), Qt::LeftButton); // twice is twice
        QCOMPARE(rig.shell.requests.size(), 3);
        QCOMPARE(rig.shell.requests[2], QString("device manager"));
        QTest::mouseClick(rig.get("Image1"), Qt::LeftButton); // a picture does nothing
        QCOMPARE(rig.shell.requests.size(), 3);
    }

    // Enter, as Space, clicks the focused button, and only that one, once.
    void enterClicksTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (const char* button :
             {"GeManager", "Verbinden", "Anf1", "Anf2", "Anf3", "ClearAnzeige", "Command1"}) {
            QTest::addRow("%s, Return", button) << button << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", button) << button << int(Qt::Key_Enter);
        }
    }
    void enterClicksTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        SimWindow rig({"--kind", "zelk"});
        QCOMPARE(rig.form.state().BoxMode, QString("Zelk"));
        rig.form.display().AppendReplyLine("davor");

        auto* target = rig.get<QPushButton>(button);
        rig.get("Sendepuffer")->setFocus();
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTest::qWait(300); // a second click would have sent its command by now

        const QString sent = rig.sent();
        const QMap<QString, QString> commands = {{"Anf1", "1011110000001<CR>"},
                                                 {"Anf2", "1011110001001<CR>"},
                                                 {"Anf3", "1051110179001<CR>"},
                                                 {"Command1", "11110<CR>"}};
        QCOMPARE(sent, commands.value(button));
        QCOMPARE(rig.shell.requests,
                 button == "GeManager" ? QStringList{"device manager"} : QStringList());
        QCOMPARE(rig.port.isOpen(), button != "Verbinden");
        QCOMPARE(rig.form.display().text().isEmpty(), button == "ClearAnzeige");
        if (button.startsWith("Anf"))
            QVERIFY(!rig.get<QLabel>("Beispiel" + button.right(1))->text().isEmpty());
    }

    // No button is a default: Enter elsewhere does what that control does, and clicks nothing.
    void enterElsewhereClicksNoButton() {
        SimWindow rig({"--kind", "zelk"});
        for (const char* control : {"Fußtaster", "Kanal"}) {
            QWidget* w = rig.get(control);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        }
        QTest::qWait(300);
        QCOMPARE(rig.sent(), QString());
        QVERIFY(rig.port.isOpen());
        QVERIFY(rig.shell.requests.isEmpty());
    }

    // A termination signal while a command waits for its reply: the wait ends, the port is
    // closed with its lock file, and the log tells it, as when the window is closed.
    void terminationClosesAsTheWindowDoes() {
        QTemporaryDir dir;
        TrafficLog log(dir.filePath("traffic.log"));
        QVERIFY(log.open());
        SimWindow rig({"--kind", "mitcr"});
        rig.port.setTrafficLog(&log);
        TerminationSignals termination;
        closeOnTermination(termination, rig.form);
        // The test goes on after the orderly end.
        const auto noWatchdog = qScopeGuard([] { TerminationSignals::cancelWatchdog(); });
        QVERIFY(rig.port.isOpen());
        const QString device = QFileInfo(rig.sim->path()).canonicalFilePath();
        const QStringList locks = LockFiles::lockFilePaths(device);
        const auto locked = [&] {
            return std::any_of(locks.cbegin(), locks.cend(),
                               [](const QString& f) { return QFile::exists(f); });
        };
        QVERIFY(locked());

        QElapsedTimer took;
        took.start();
        QTimer::singleShot(100, [] { ::raise(SIGTERM); });
        auto* send = rig.get<QLineEdit>("Sendepuffer");
        send->setText("unknown");
        QTest::keyClick(send, Qt::Key_Return); // no answer: waits up to 3 s
        QVERIFY(took.elapsed() < 1500);
        QVERIFY(!rig.form.isVisible());
        QVERIFY(!rig.port.isOpen());
        QVERIFY(!locked());
        QVERIFY(rig.messages.shown.isEmpty());
        QFile file(dir.filePath("traffic.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().trimmed().endsWith("-- Com 1 geschlossen"));
    }

    void closingClosesAnOpenPort() {
        Rig rig;
        rig.show();
        rig.port.setCommPort(1);
        QCOMPARE(rig.port.open(), 0);
        rig.form.close();
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.messages.shown.isEmpty());
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
