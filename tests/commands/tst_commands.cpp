// Decoding replies, normalising typed numbers, encoding command fields.
#include "commands/composer.h"
#include "commands/klartext.h"
#include "commands/readingline.h"
#include "link/numbertext.h"

#include <QLocale>
#include <QTest>

namespace {
const QString kTimeOut = QString::fromUtf8("Time Out, Gerät fehlt");
}

class TestCommands : public QObject {
    Q_OBJECT
  private slots:
    void klarText_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Zelk 1101") << "Zelk"
                                   << "E,1101"
                                   << "Falsche Eingabe";
        QTest::newRow("Zelk 1103") << "Zelk"
                                   << "E,1103"
                                   << "Messmittel nicht bekannt";
        QTest::newRow("Zelk 1104") << "Zelk"
                                   << "E,1104" << kTimeOut;
        QTest::newRow("Zelk other code") << "Zelk"
                                         << "E,1102"
                                         << "E,1102";
        QTest::newRow("Zelk small e") << "Zelk"
                                      << "e,1101"
                                      << "e,1101";
        QTest::newRow("Zelk trailing blank") << "Zelk"
                                             << "E,1101 "
                                             << "E,1101 ";
        QTest::newRow("Zelk empty") << "Zelk"
                                    << ""
                                    << "";
        QTest::newRow("Zelk measurement") << "Zelk"
                                          << "01,+0012.3450"
                                          << "01,+0012.3450";
        QTest::newRow("MUX10 third is 1") << "MUX10"
                                          << "K01 ---.---" << kTimeOut;
        QTest::newRow("MUX10 error code is a time-out too") << "MUX10"
                                                            << "E,1101" << kTimeOut;
        QTest::newRow("MUX10 third is 2") << "MUX10"
                                          << "K02"
                                          << "K02";
        QTest::newRow("MUX10 two characters") << "MUX10"
                                              << "11"
                                              << "11";
        QTest::newRow("MUX50 TO blank") << "MUX50"
                                        << "01TO -----" << kTimeOut;
        QTest::newRow("MUX50 blank TO") << "MUX50"
                                        << "01 TO  -----.---- mm" << kTimeOut;
        QTest::newRow("MUX50 TO at the end") << "MUX50"
                                             << "01TO"
                                             << "01TO";
        QTest::newRow("MUX50 TO at the start") << "MUX50"
                                               << "TO 12345"
                                               << "TO 12345";
        QTest::newRow("MUX50 no error codes") << "MUX50"
                                              << "E,1103"
                                              << "E,1103";
        QTest::newRow("no format yet") << ""
                                       << "E,1101"
                                       << "";
        QTest::newRow("format compared exactly") << "zelk"
                                                 << "E,1101"
                                                 << "";
    }
    void klarText() {
        QFETCH(QString, format);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QCOMPARE(KlarText(reply, format), shown);
    }

    void normalise_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        auto row = [](const char* tag, const char* locale, int width, const char* typed,
                      const char* shown) {
            QTest::newRow(tag) << locale << width << QString::fromUtf8(typed)
                               << QString::fromUtf8(shown);
        };
        row("too many digits", "de_DE", 2, "123", "12");
        row("leading zero", "de_DE", 2, "07", "7");
        row("letters", "de_DE", 2, "ab", "");
        row("digit and letter", "de_DE", 2, "1x", "");
        row("lone minus", "de_DE", 2, "-", "");
        row("empty", "de_DE", 2, "", "");
        row("zero stays", "de_DE", 3, "0", "0");
        row("five digits into three", "de_DE", 3, "12345", "123");
        row("negative", "de_DE", 3, "-3", "-3");
        row("blanks around", "de_DE", 2, " 5 ", "5");
        row("sign after", "de_DE", 3, "3-", "3");
        row("parentheses", "de_DE", 3, "(4)", "0");
        row("hexadecimal", "de_DE", 3, "&H1F", "1");
        row("octal", "de_DE", 3, "&O7", "7");
        row("hex digits only", "de_DE", 3, "&HXY", "");
        row("exponent beyond 16 bits", "de_DE", 3, "1e5", "");
        row("exponent without digits", "de_DE", 3, "1e", "");
        row("German decimal comma", "de_DE", 3, "1,5", "1");
        row("German grouping point", "de_DE", 3, "1.234", "1");
        row("German point fraction halves to even", "de_DE", 3, "2.5", "2");
        row("German currency after", "de_DE", 3, "5 €", "5");
        row("German currency before", "de_DE", 3, "€5", "0");
        row("English decimal point", "en_US", 3, "3.5", "4");
        row("English grouping comma", "en_US", 3, "1,234", "1");
        row("English currency", "en_US", 3, "$5", "0");
        row("English has no euro", "en_US", 3, "5 €", "");
        row("two signs", "en_US", 3, "--5", "");
        row("C hex is no number", "en_US", 3, "0x10", "");
    }
    void normalise() {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(Composer::normalise(typed, width, QLocale(locale)), shown);
    }

    void field_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("field");
        QTest::newRow("padded") << "5" << 2 << "05";
        QTest::newRow("three") << "1" << 3 << "001";
        QTest::newRow("full width") << "999" << 3 << "999";
        QTest::newRow("longer is written in full") << "123" << 2 << "123";
        QTest::newRow("negative") << "-3" << 3 << "-003";
        QTest::newRow("empty") << "" << 3 << "";
    }
    void field() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, field);
        QCOMPARE(Composer::field(text, width), field);
    }

    // Whether what has come of a line can still become a reading: every start of one can, and
    // nothing that has gone past the form.
    void mayBeginReadingLine_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("may");
        for (const QString line :
             {"K00+0013.349", "01  +00013.3460 mm", "03,+0012.3460", " -1,5 \u00b5m ", "07+1."})
            for (qsizetype n = 0; n <= line.size(); ++n)
                QTest::addRow("start of \"%s\", %d characters", qPrintable(line), int(n))
                    << line.left(n) << true;
        QTest::newRow("a letter for the sign") << "MUX-8" << false;
        QTest::newRow("an error code") << "E,1101" << false;
        QTest::newRow("a channel of three digits") << "050" << false;
        QTest::newRow("K and one digit") << "K0X" << false;
        QTest::newRow("the rest of a line without its start") << "13.349" << false;
        QTest::newRow("an exponent") << "+1e" << false;
        QTest::newRow("a second decimal point") << "+1.2." << false;
        QTest::newRow("a second number") << "+1 mm 2" << false;
        QTest::newRow("a unit of 17 letters") << "+1 " + QString(17, 'm') << false;
        QTest::newRow("a unit of 16 letters") << "+1 " + QString(16, 'm') << true;
        QTest::newRow("beyond a double") << "+1" + QString(400, '9') << false;
    }
    void mayBeginReadingLine() {
        QFETCH(QString, start);
        QFETCH(bool, may);
        QCOMPARE(::mayBeginReadingLine(start), may);
        QCOMPARE(ReadingLines().mayBecomeOwn(start), may);
        if (!may) QVERIFY(!readingLine(start));
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
