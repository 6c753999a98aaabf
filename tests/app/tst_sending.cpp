// The composer and the send line, end to end: the bytes that reach the box and the raw
// replies in the receive display.
#include "app/eventcombo.h"
#include "app/form1.h"
#include "app/receivedisplay.h"
#include "link/qtcomport.h"
#include "tests/support/app/simwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Rig = SimWindow;

class TestSending : public QObject {
    Q_OBJECT
  private slots:
    void composerBytes_data() {
        QTest::addColumn<QString>("kanal");
        QTest::addColumn<QString>("fnum");
        QTest::addColumn<QString>("anzahl");
        QTest::addColumn<bool>("foot");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reply");
        QTest::newRow("example") << "5"
                                 << "179"
                                 << "1" << false << "1051110179001<CR>"
                                 << "05,+0012.3450";
        QTest::newRow("foot switch") << "5"
                                     << "179"
                                     << "1" << true << "1051111179001<CR>"
                                     << "05,+0012.3450";
        QTest::newRow("largest") << "16"
                                 << "999"
                                 << "999" << false << "1161110999999<CR>"
                                 << "E,1104"; // no gauge on channel 16
        QTest::newRow("no channel") << ""
                                    << "1"
                                    << "1" << false << "11110001001<CR>"
                                    << "E,1101";
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << false << "11110<CR>"
                                   << "E,1101";
        QTest::newRow("negative count") << "5"
                                        << "179"
                                        << "-3" << false << "1051110179-003<CR>"
                                        << "E,1101";
        QTest::newRow("a measurement") << "1"
                                       << "1"
                                       << "1" << false << "1011110001001<CR>"
                                       << "01,+0012.3450";
    }
    void composerBytes() {
        QFETCH(QString, kanal);
        QFETCH(QString, fnum);
        QFETCH(QString, anzahl);
        QFETCH(bool, foot);
        QFETCH(QString, line);
        QFETCH(QString, reply);
        Rig rig({"--kind", "zelk"});
        QVERIFY(rig.get("Frame5")->isVisible());
        rig.get<EventCombo>("Kanal")->setEditText(kanal);
        rig.get<EventCombo>("FNum")->setEditText(fnum);
        rig.get<EventCombo>("Anzahl")->setEditText(anzahl);
        rig.get<QCheckBox>("Fußtaster")->setChecked(foot);
        rig.get<QPushButton>("Command1")->click();
        QVERIFY(rig.waitSent(line));
        QCOMPARE(rig.display(), reply + "\r"); // raw, not decoded, one CR after it
    }

    void typingIsNormalised() {
        Rig rig({"--kind", "zelk"});
        auto* kanal = rig.get<EventCombo>("Kanal");
        QTest::keyClicks(kanal->lineEdit(), "123");
        QCOMPARE(kanal->currentText(), QString("12"));
        QCOMPARE(kanal->lineEdit()->cursorPosition(), 2);
        QTest::keyClicks(kanal->lineEdit(), "x");
        QCOMPARE(kanal->currentText(), QString());
        auto* fnum = rig.get<EventCombo>("FNum");
        fnum->setEditText("1e5"); // pasted
        QCOMPARE(fnum->currentText(), QString());
        fnum->setEditText("007");
        QCOMPARE(fnum->currentText(), QString("7"));
        QVERIFY(rig.form.state().ChangeEnabled);
    }

    void sendLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty line") << ""
                                    << "<CR>"
                                    << "\r";
        QTest::newRow("trailing blanks") << "I  "
                                         << "I  <CR>"
                                         << "\r";
        QTest::newRow("identification") << "I"
                                        << "I<CR>"
                                        << "MUX-8 V3.2\r";
        QTest::newRow("umlaut") << QString::fromUtf8("ä") << QString::fromUtf8("ä<CR>") << "\r";
    }
    void sendLine() {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(QString, shown);
        Rig rig({"--kind", "mitcr"});
        QCOMPARE(rig.form.state().BoxMode, QString("mitCR"));
        auto* send = rig.get<QLineEdit>("Sendepuffer");
        send->setFocus();
        send->insert(typed);
        QTest::keyClick(send, 'x');
        QTest::keyClick(send, Qt::Key_Backspace);
        QTest::qWait(50);
        QCOMPARE(rig.sent(), QString()); // keys other than Enter only edit
        QTest::keyClick(send, Qt::Key_Return);
        QVERIFY(rig.waitSent(line));
        QCOMPARE(rig.display(), shown);
        QCOMPARE(send->text(), typed); // kept: Enter again repeats it
    }

    void aLongReplyArrivesWhole() {
        // More than the line carries in the longest wait: a dump of the box's settings, say.
        QString ident;
        for (int i = 0; ident.size() < 3000; ++i)
            ident += QString::number(i % 10);
        Rig rig({"--kind", "mitcr", "--ident", ident});
        auto* send = rig.get<QLineEdit>("Sendepuffer");
        QTest::keyClicks(send, "I");
        QTest::keyClick(send, Qt::Key_Return);
        QCOMPARE(rig.display(), ident + "\r");
    }

    void zelkErrorStaysRaw() {
        Rig rig({"--kind", "zelk"});
        auto* send = rig.get<QLineEdit>("Sendepuffer");
        QTest::keyClicks(send, "I");
        QTest::keyClick(send, Qt::Key_Return);
        QCOMPARE(rig.display(), QString("E,1101\r"));
    }

    void aSecondEnterDuringTheWait() {
        // Both lines go out; the inner exchange takes the first reply, the later reply shows raw.
        Rig rig({"--kind", "mitcr", "--delay", "200"});
        QCOMPARE(rig.form.state().BoxMode, QString("mitCR"));
        auto* send = rig.get<QLineEdit>("Sendepuffer");
        QTest::keyClicks(send, "1");
        QTimer::singleShot(50, [&] { QTest::keyClick(send, Qt::Key_Return); });
        QTest::keyClick(send, Qt::Key_Return);
        QVERIFY(rig.waitSent("1<CR>1<CR>"));
        QTRY_VERIFY(rig.display().endsWith("\r\n"));
        const QStringList lines = rig.display().split('\r', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4); // reply, the same reply again, the late reply and its LF
        QCOMPARE(lines[0], lines[1]);
        QVERIFY(lines[2].startsWith("K00+"));
        QVERIFY(lines[2] != lines[0]);
        QVERIFY(rig.form.state().Idle);
    }
};

QTEST_MAIN(TestSending)
#include "tst_sending.moc"
