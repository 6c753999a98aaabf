// The receive display: appending, trimming to DisplayLines and its hard bound.
#include "app/receivedisplay.h"
#include "link/formstate.h"

#include <QLabel>
#include <QTest>

namespace {
const QString CR("\r");

struct Rig {
    FormState state;
    QLabel label;
    ReceiveDisplay display{&label, state};
    Rig(int lines = 11) { state.DisplayLines = int16_t(lines); }
    QString lines(int from, int to) const // "L<from>\r...L<to>\r"
    {
        QString out;
        for (int i = from; i <= to; ++i)
            out += "L" + QString::number(i) + CR;
        return out;
    }
};
} // namespace

class TestReceiveDisplay : public QObject {
    Q_OBJECT
  private slots:
    void trimming_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        Rig r;
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("11 line ends are kept") << r.lines(1, 11) << r.lines(1, 11);
        QTest::newRow("12 line ends lose the first line") << r.lines(1, 12) << r.lines(2, 12);
        QTest::newRow("unterminated last line is not counted")
            << r.lines(1, 11) + "tail" << r.lines(1, 11) + "tail";
        QTest::newRow("LF after the cut CR stays")
            << QString("a\r\nb\r\n").repeated(6) + "c\r\n"
            << "\n" + QString("b\r\na\r\n").repeated(5) + "b\r\nc\r\n";
        QTest::newRow("one line per call") << r.lines(1, 14) << r.lines(2, 14);
    }
    void trimming() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        Rig rig;
        rig.display.AppendToDisplay(before);
        rig.display.TrimDisplay();
        QCOMPARE(rig.display.text(), after);
    }

    void replyLinesAndClearing() {
        Rig rig;
        rig.display.AppendToDisplay("raw"); // an unterminated line is continued by the reply
        rig.display.AppendReplyLine("E,1101");
        rig.display.AppendReplyLine(""); // a time-out with nothing received
        QCOMPARE(rig.display.text(), QString("rawE,1101\r\r"));
        for (int i = 0; i < 20; ++i)
            rig.display.AppendReplyLine("x" + QString::number(i));
        QCOMPARE(rig.display.text().count(CR), 11);
        QVERIFY(rig.display.text().endsWith("x19\r"));
        rig.display.ClearAnzeige_Click();
        QCOMPARE(rig.display.text(), QString());
    }

    void lineBreaks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines"); // "|" for each line break
        QTest::newRow("CR LF is one line end") << "a\r\nb\r\n"
                                               << "a|b|";
        QTest::newRow("CR alone, LF alone") << "a\rb\nc"
                                            << "a|b|c";
        QTest::newRow("CR CR LF") << "a\r\r\nb"
                                  << "a||b";
        QTest::newRow("LF CR is two") << "a\n\rb"
                                      << "a||b";
        QTest::newRow("an LF left by trimming") << "\nb\r\n"
                                                << "|b|";
        QTest::newRow("other controls stay") << "\x1B[0m\t"
                                             << "\x1B[0m\t";
    }
    void lineBreaks() {
        // As the label shows the text, and as it is copied and saved.
        QFETCH(QString, text);
        QFETCH(QString, lines);
        Rig rig;
        rig.display.AppendToDisplay(text);
        QCOMPARE(rig.display.withLineBreaks(u"|"), lines);
        QCOMPARE(rig.display.withLineBreaks(u"\r\n"), QString(lines).replace("|", "\r\n"));
    }

    void theLabelShowsLineBreaks() {
        Rig rig;
        rig.display.AppendToDisplay("a\r\nb\rc\nd");
        QTRY_COMPARE(rig.label.text(), QString("a\nb\nc\nd"));
    }

    void aBatchBringingThreeLinesIsTrimmedStepByStep() {
        Rig rig;
        rig.display.AppendToDisplay(rig.lines(1, 11));
        rig.display.AppendToDisplay(rig.lines(12, 14));
        rig.display.TrimDisplay();
        QCOMPARE(rig.display.text(), rig.lines(2, 14)); // two more than DisplayLines remain
        rig.display.TrimDisplay();
        QCOMPARE(rig.display.text(), rig.lines(3, 14));
    }

    // After each batch the display holds its lines and no more, the newest, however many lines
    // the batch brought: on a line at full rate batches of many lines are common.
    void batchesLeaveTheNewestLines_data() {
        QTest::addColumn<int>("perBatch");
        for (const int lines : {1, 2, 50, 1000})
            QTest::addRow("%d lines a batch", lines) << lines;
    }
    void batchesLeaveTheNewestLines() {
        QFETCH(int, perBatch);
        Rig rig;
        int sent = 0;
        for (int batch = 0; batch < 30; ++batch) {
            rig.display.AppendToDisplay(rig.lines(sent + 1, sent + perBatch));
            sent += perBatch;
            rig.display.TrimAfterBatch();
            const int kept = std::min(sent, 11);
            QCOMPARE(rig.display.text(), rig.lines(sent - kept + 1, sent));
        }
        QTRY_COMPARE(rig.label.text().count('\n'), 11); // shown as the newest eleven lines
    }

    void anEndlessStreamStaysBounded() {
        // A box sending many lines per batch, for ever: the text and its line count stay bounded.
        Rig rig;
        for (int batch = 0; batch < 5000; ++batch) {
            rig.display.AppendToDisplay(QString("K00+0012.345\r\n").repeated(20));
            rig.display.TrimDisplay();
        }
        QVERIFY(rig.display.text().count(CR) <= 11 + ReceiveDisplay::kLineSlack);
        QVERIFY(rig.display.text().size() <= ReceiveDisplay::kMaxChars);
        QVERIFY(rig.display.text().endsWith("K00+0012.345\r\n"));
        // a stream without any CR is bounded too
        for (int batch = 0; batch < 2000; ++batch) {
            rig.display.AppendToDisplay(QString("x").repeated(100));
            rig.display.TrimDisplay();
        }
        QVERIFY(rig.display.text().size() <= ReceiveDisplay::kMaxChars);
    }
};

QTEST_MAIN(TestReceiveDisplay)
#include "tst_receivedisplay.moc"
