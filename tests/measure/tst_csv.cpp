// The readings as CSV: fields quoted and kept from running as formulas, the reply's control
// characters shown as the traffic log shows them, numbers with a decimal comma, local times; rows
// written whole to a line sink, and a failing sink; the file read back with Python's csv module, as
// another program reads it.
#include "measure/csvformat.h"
#include "measure/csvrecorder.h"
#include "measure/linesink.h"
#include "measure/reading.h"
#include "measure/readingstore.h"
#include "tests/support/link/pythonread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

namespace {
// Takes `lines` lines, then fails as a full disk does.
class FailingSink : public LineSink {
  public:
    explicit FailingSink(int lines) : m_left(lines) {}
    QByteArray data;
    int offered = 0;
    bool writeLine(const QByteArray& line) override {
        ++offered;
        if (m_left == 0) return false;
        --m_left;
        data += line;
        return true;
    }
    QString errorString() const override { return QStringLiteral("Kein Platz auf dem Gerät"); }

  private:
    int m_left;
};

Reading at(Reading r, int channel) {
    r.at = QDateTime(QDate(2026, 5, 4), QTime(14, 2, 11, 407));
    r.channel = channel;
    return r;
}

// A reply as the CSV shows it, read back: <CR>, <LF> and <XX> (two hex digits) are the
// characters they stand for.
QString readBack(const QString& shown) {
    QString out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != '<') {
            out += shown[i];
            continue;
        }
        const qsizetype close = shown.indexOf('>', i);
        const QString inside = shown.mid(i + 1, close - i - 1);
        bool hex = false;
        const uint code = inside.toUInt(&hex, 16);
        out += inside == "CR" ? QChar('\r') : inside == "LF" ? QChar('\n') : QChar(code);
        if (close < 0 || (inside != "CR" && inside != "LF" && (!hex || inside.size() != 2)))
            return "(not as the log writes it: " + shown + ")";
        i = close;
    }
    return out;
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

// The rows of a CSV file as Python's csv module reads them.
QList<QStringList> csvRowsOf(const QByteArray& csv) {
    QTemporaryDir dir;
    const QString path = dir.filePath("readings.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()) return {};
    file.close();
    return csvRowsWithPython(path);
}
} // namespace

class TestCsv : public QObject {
    Q_OBJECT
  private slots:
    void text_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "K00+0013.345"
                               << "K00+0013.345";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a separator") << "a;b"
                                     << "\"a;b\"";
        QTest::newRow("quotes") << "say \"hi\""
                                << "\"say \"\"hi\"\"\"";
        QTest::newRow("a line end") << "a\rb"
                                    << "\"a\rb\"";
        QTest::newRow("blanks around") << " a "
                                       << "\" a \"";
        QTest::newRow("a formula") << "=1+1"
                                   << "'=1+1";
        QTest::newRow("a reading with a sign") << "+0013.345"
                                               << "'+0013.345";
        QTest::newRow("a minus") << "-0.0021"
                                 << "'-0.0021";
        QTest::newRow("an at sign") << "@SUM(A1)"
                                    << "'@SUM(A1)";
        QTest::newRow("a tab first") << "\t=1"
                                     << "'\t=1";
        QTest::newRow("a CR first") << "\r=1"
                                    << "\"'\r=1\"";
        QTest::newRow("a formula with a separator")
            << "=HYPERLINK(\"http://x\";\"y\")"
            << "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"";
    }
    void text() {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(Csv::text(field), written);
    }

    void number_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("a reading") << 13.345 << "13,345";
        QTest::newRow("negative") << -0.0021 << "-0,0021";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("minus zero, as the JSON report writes it") << -0.0 << "0";
        QTest::newRow("the digits it needs") << 0.1 + 0.2 << "0,30000000000000004";
        QTest::newRow("far from zero") << 1e9 + 0.001 << "1000000000,001";
        QTest::newRow("huge") << 1e20 << "1e+20";
        QTest::newRow("tiny") << 1.5e-7 << "1,5e-07";
        QTest::newRow("not a number") << double(NAN) << "";
    }
    void number() {
        QFETCH(double, value);
        QFETCH(QString, written);
        QCOMPARE(Csv::number(value), written);
    }

    // The reply's control characters as the traffic log shows them: `cat` on the file runs no
    // terminal escape, and the reply reads back as it came.
    void replyField_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << QString::fromUtf8("05,+0012.3460 € µ")
                               << QString::fromUtf8("05,+0012.3460 € µ");
        QTest::newRow("a terminal escape") << "\x1b[2J\x1b[31m\x07"
                                           << "<1B>[2J<1B>[31m<07>";
        QTest::newRow("NUL and DEL") << QString("a") + QChar(0) + "b\x7f"
                                     << "a<00>b<7F>";
        QTest::newRow("a C1 control (CSI)") << QString(QChar(0x9B)) + "31m"
                                            << "<9B>31m";
        QTest::newRow("line ends") << "a\r\nb"
                                   << "a<CR><LF>b";
        QTest::newRow("a < of its own") << "<1B>"
                                        << "<3C>1B>";
        QTest::newRow("a tab first is no formula") << "\t=1"
                                                   << "<09>=1";
        QTest::newRow("a formula still is") << "=1\x1b"
                                            << "'=1<1B>";
    }
    void replyField() {
        QFETCH(QString, reply);
        QFETCH(QString, field);
        Reading r;
        r.reply = reply;
        const QString row = QString::fromUtf8(Csv::row(r, Verdict::Error));
        QCOMPARE(row.section(';', 2, 2), field);
        QVERIFY(!hasControlCharacter(row.chopped(2))); // but the row's CR LF
        QCOMPARE(readBack(field.startsWith('\'') ? field.mid(1) : field), reply);
    }

    void time() {
        QCOMPARE(Csv::time(QDateTime(QDate(2026, 5, 4), QTime(14, 2, 11, 7))),
                 QString("2026-05-04T14:02:11.007"));
        // A time taken in UTC is written as the local time it was.
        const QDateTime utc = QDateTime(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
        QCOMPARE(Csv::time(utc), Csv::time(utc.toLocalTime()));
        QCOMPARE(Csv::time(QDateTime()), QString());
    }

    // Around the changes of the clocks, in a zone that moves them by an hour and one that
    // moves them by half an hour: each time as the system converts it.
    void timeAroundClockChanges_data() {
        QTest::addColumn<QByteArray>("zone"); // POSIX rules: no zone files needed
        QTest::addColumn<QDateTime>("change");
        QTest::newRow("Central Europe, spring")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
            << QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
        QTest::newRow("Central Europe, autumn")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
            << QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC);
        QTest::newRow("half an hour, Lord Howe")
            << QByteArray("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0")
            << QDateTime(QDate(2026, 10, 3), QTime(15, 30), Qt::UTC);
    }
    void timeAroundClockChanges() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, change);
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        QVERIFY(change.addSecs(-3600).toLocalTime().offsetFromUtc() !=
                change.addSecs(3600).toLocalTime().offsetFromUtc());
        for (qint64 ms = -2 * 3600 * 1000; ms <= 2 * 3600 * 1000; ms += 59 * 1000 + 7) {
            const QDateTime at = change.addMSecs(ms);
            QCOMPARE(Csv::time(at),
                     at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
        }
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
    }

    void rows() {
        MemoryLineSink sink;
        CsvRecorder recorder(sink);
        QVERIFY(recorder.writeHeader());
        Reading r = at(readReply("05  +00017.3450 mm", "MUX50"), 5);
        QVERIFY(recorder.record(r, Verdict::Outside));
        QVERIFY(recorder.record(at(readReply("E,1104", "Zelk"), 0), Verdict::Error));
        QCOMPARE(sink.data(),
                 "\xEF\xBB\xBF" + QString::fromUtf8("Zeit;Kanal;Antwort;Wert;Einheit;Bewertung;"
                                                    "Fehler\r\n"
                                                    "2026-05-04T14:02:11.407;5;05  +00017.3450 mm;"
                                                    "17,345;mm;n.i.O.;\r\n"
                                                    "2026-05-04T14:02:11.407;;E,1104;;;;"
                                                    "Time Out, Gerät fehlt\r\n")
                                      .toUtf8());
    }

    // Every reply read back as it came, whatever it holds; values as numbers.
    void readBackWithPython() {
        const QStringList replies{
            "K00+0013.345",
            "05,+0012.3460",
            "-0.0021",
            "a;b +1.5",
            "say \"hi\" -2.5",
            "=HYPERLINK(\"http://example.com\";\"+1.0\")",
            "@SUM(A1) +3.0",
            QString::fromUtf8("€ µ ä ÿ +4.0 µm"),
            "tab\tin +5.0",
            "ctrl\x01\x1b +6.0",
            "a\rb\nc +7.0",
            "nul" + QString(QChar(0)) + " +7.5",
            "K00-0000.000",
            "",
            QString(1000, 'x') + "+8.0",
        };
        MemoryLineSink sink;
        CsvRecorder recorder(sink);
        QVERIFY(recorder.writeHeader());
        ReadingStore store;
        for (int i = 0; i < replies.size(); ++i) {
            const Reading r = at(readReply(replies[i], "MUX10"), i + 1);
            store.add(r, i % 2 ? Verdict::Inside : Verdict::Outside);
        }
        QVERIFY(recorder.recordAll(store));
        QVERIFY(sink.data().startsWith("\xEF\xBB\xBF"));

        const QList<QStringList> rows = csvRowsOf(sink.data());
        QCOMPARE(rows.size(), replies.size() + 1);
        QCOMPARE(rows[0], (QStringList{"Zeit", "Kanal", "Antwort", "Wert", "Einheit", "Bewertung",
                                       "Fehler"}));
        for (int i = 0; i < replies.size(); ++i) {
            const QStringList& row = rows[i + 1];
            const Reading r = store.at(i);
            QCOMPARE(row.size(), 7);
            QCOMPARE(row[0], QString("2026-05-04T14:02:11.407"));
            QCOMPARE(row[1], QString::number(i + 1));
            const bool formula = !replies[i].isEmpty() && QString("=+-@").contains(replies[i][0]);
            QCOMPARE(row[2].startsWith('\''), formula);
            QCOMPARE(readBack(formula ? row[2].mid(1) : row[2]), replies[i]);
            QVERIFY(!hasControlCharacter(row[2]));
            if (r.value) {
                bool isNumber = false;
                QCOMPARE(QLocale(QLocale::German).toDouble(row[3], &isNumber), *r.value);
                QVERIFY(isNumber);
                QCOMPARE(row[5], QString(i % 2 ? "i.O." : "n.i.O."));
            } else {
                QCOMPARE(row[3], QString());
                QCOMPARE(row[5], QString());
            }
            QCOMPARE(row[4], r.unit);
            QCOMPARE(row[6], r.error);
        }
    }

    void aFailingSinkStopsTheRecording() {
        FailingSink sink(2);
        CsvRecorder recorder(sink);
        QStringList reasons;
        recorder.setFailureHandler([&](const QString& reason) { reasons << reason; });
        QVERIFY(recorder.writeHeader());
        const Reading r = at(readReply("+1.0", "MUX10"), 1);
        QVERIFY(recorder.record(r, Verdict::Unjudged));
        QVERIFY(!recorder.record(r, Verdict::Unjudged));
        QVERIFY(!recorder.record(r, Verdict::Unjudged));
        QVERIFY(recorder.failed());
        QCOMPARE(reasons, QStringList{"Kein Platz auf dem Gerät"}); // told once
        QCOMPARE(sink.offered, 3);                                  // nothing after the failure
        QCOMPARE(sink.data.count("\r\n"), 2);
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
