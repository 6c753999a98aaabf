// Readings from the box's replies, and asking for them: the reply read as a value with its unit
// or as an error, the channel a line names, the command that asks a channel in each mode, and
// the channel list a user types.
#include "measure/channelrequest.h"
#include "measure/reading.h"

#include <QTest>
#include <cmath>

namespace {
const QString kTimeOut = QString::fromUtf8("Time Out, Gerät fehlt");
const QString kNoNumber = QStringLiteral("keine Zahl");
constexpr double kNone = NAN;
} // namespace

class TestReadings : public QObject {
    Q_OBJECT
  private slots:
    void readReply_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<double>("value"); // NaN: none
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("error");
        // Replies seen on real and simulated boxes.
        QTest::newRow("short format") << "MUX10"
                                      << "K00+0013.345" << 13.345 << ""
                                      << "";
        QTest::newRow("short, channel first") << "MUX10"
                                              << "01+0012.34" << 12.34 << ""
                                              << "";
        QTest::newRow("long format, two blanks") << "MUX50"
                                                 << "05  +00017.3450 mm" << 17.345 << "mm"
                                                 << "";
        QTest::newRow("long format, one blank") << "MUX50"
                                                << "01 +00012.345 mm" << 12.345 << "mm"
                                                << "";
        QTest::newRow("Zelk") << "Zelk"
                              << "05,+0012.3460" << 12.346 << ""
                              << "";
        QTest::newRow("a bare value") << "MUX10"
                                      << "+0001.234" << 1.234 << ""
                                      << "";
        QTest::newRow("a negative value") << "MUX10"
                                          << "-0.0021" << -0.0021 << ""
                                          << "";
        QTest::newRow("Zelk, maker unknown") << "Zelk"
                                             << "E,1103" << kNone << ""
                                             << "Messmittel nicht bekannt";
        QTest::newRow("short, time-out marker") << "MUX10"
                                                << "K01 ---.---" << kNone << "" << kTimeOut;
        QTest::newRow("short, time-out of a channel") << "MUX10"
                                                      << "0510000000" << kNone << "" << kTimeOut;
        QTest::newRow("long, time-out") << "MUX50"
                                        << "05 TO  -----.---- mm" << kNone << "" << kTimeOut;
        // The rules at their edges.
        QTest::newRow("nothing came") << "MUX10"
                                      << "" << kNone << ""
                                      << "keine Antwort";
        QTest::newRow("Zelk, an error code not spelt out") << "Zelk"
                                                           << "E,1102" << kNone << "" << kNoNumber;
        QTest::newRow("digits without sign or point are no reading")
            << "MUX50"
            << "0510000000" << kNone << "" << kNoNumber;
        QTest::newRow("no format known yet: read all the same") << ""
                                                                << "K00+0013.345" << 13.345 << ""
                                                                << "";
        QTest::newRow("micrometres") << "MUX50" << QString::fromUtf8("02 -0001.5 µm") << -1.5
                                     << QString::fromUtf8("µm") << "";
        QTest::newRow("inches, no blank before") << "MUX50"
                                                 << "03 +0.5012in" << 0.5012 << "in"
                                                 << "";
        QTest::newRow("a point at the end") << "MUX10"
                                            << "K00+12." << 12.0 << ""
                                            << "";
        QTest::newRow("a point first") << "MUX50"
                                       << "01 -.5 mm" << -0.5 << "mm"
                                       << "";
        QTest::newRow("a decimal comma") << "MUX10"
                                         << "K00+0012,345" << 12.345 << ""
                                         << "";
        QTest::newRow("Zelk, a decimal comma") << "Zelk"
                                               << "05,-0012,3460" << -12.346 << ""
                                               << "";
        QTest::newRow("whole digits") << "MUX50"
                                      << "01 +12 mm" << 12.0 << "mm"
                                      << "";
        QTest::newRow("blanks around") << "MUX50"
                                       << "  01  +1.5  mm  " << 1.5 << "mm"
                                       << "";
        QTest::newRow("Zelk without a channel") << "Zelk"
                                                << "+0012.3460" << 12.346 << ""
                                                << "";
        // Anything else is no reading: not the number in it that a scan would find.
        QTest::newRow("an exponent beyond any double") << "MUX10"
                                                       << "K00+1e309" << kNone << "" << kNoNumber;
        QTest::newRow("an exponent") << "MUX10"
                                     << "K00+1.5E+03" << kNone << "" << kNoNumber;
        QTest::newRow("an exponent after a blank") << "MUX50"
                                                   << "01 +1.5 e3" << kNone << "" << kNoNumber;
        QTest::newRow("grouped with commas") << "MUX10"
                                             << "K00+1,234.567" << kNone << "" << kNoNumber;
        QTest::newRow("grouped with points") << "MUX10"
                                             << "K00+1.234,567" << kNone << "" << kNoNumber;
        QTest::newRow("two numbers") << "MUX50"
                                     << "01 +1.5 -2.25 mm" << kNone << "" << kNoNumber;
        QTest::newRow("no sign") << "MUX10"
                                 << "K00 12.5" << kNone << "" << kNoNumber;
        QTest::newRow("a channel of one digit") << "Zelk"
                                                << "5,+1.0" << kNone << "" << kNoNumber;
        QTest::newRow("text before") << ""
                                     << "x +1.5" << kNone << "" << kNoNumber;
        QTest::newRow("a trailing word with a digit") << "MUX50"
                                                      << "01 +1.5 mm2" << kNone << "" << kNoNumber;
        QTest::newRow("two trailing words") << "MUX50"
                                            << "01 +1.5 mm x" << kNone << "" << kNoNumber;
        QTest::newRow("a word too long for a unit")
            << "MUX50"
            << "01 +1.5 " + QString(17, 'm') << kNone << "" << kNoNumber;
        QTest::newRow("the longest unit")
            << "MUX50"
            << "01 +1.5 " + QString(16, 'm') << 1.5 << QString(16, 'm') << "";
        QTest::newRow("a tab is no blank") << "MUX50"
                                           << "01\t+1.5" << kNone << "" << kNoNumber;
        QTest::newRow("full-width digits")
            << "MUX10" << QString::fromUtf8("K00+１２.５") << kNone << "" << kNoNumber;
        QTest::newRow("a sign without digits") << "MUX10"
                                               << "K00 +.-" << kNone << "" << kNoNumber;
        QTest::newRow("beyond any double")
            << "MUX10"
            << "+1" + QString(400, '0') + ".0" << kNone << "" << kNoNumber;
        QTest::newRow("many digits, within a double")
            << "MUX10"
            << "+0." + QString(300, '0') + "1" << 1e-301 << ""
            << "";
    }
    void readReply() {
        QFETCH(QString, format);
        QFETCH(QString, reply);
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, error);
        const Reading r = ::readReply(reply, format);
        QCOMPARE(r.reply, reply);
        QCOMPARE(r.error, error);
        QCOMPARE(r.ok(), !std::isnan(value));
        if (r.ok()) QCOMPARE(*r.value, value);
        QCOMPARE(r.unit, unit);
    }

    void leadingChannel_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("channel");
        QTest::newRow("Zelk") << "05,+0012.3460" << 5;
        QTest::newRow("long format") << "05  +00017.3450 mm" << 5;
        QTest::newRow("the highest") << "99 +1.0" << 99;
        QTest::newRow("short format names none") << "K00+0013.345" << 0;
        QTest::newRow("digits then a sign") << "01+0012.34" << 0;
        QTest::newRow("one digit") << "5,+1.0" << 0;
        QTest::newRow("channel 00") << "00,+1.0" << 0;
        QTest::newRow("too short") << "05" << 0;
    }
    void leadingChannel() {
        QFETCH(QString, line);
        QFETCH(int, channel);
        QCOMPARE(::leadingChannel(line), channel);
    }

    void command_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("maker");
        QTest::addColumn<QString>("command"); // empty: cannot be asked
        // As the example commands ask channels 1 and 5.
        QTest::newRow("without CR") << "ohneCR" << 1 << 1 << "1";
        QTest::newRow("without CR, the highest") << "ohneCR" << 9 << 1 << "9";
        QTest::newRow("without CR, two digits") << "ohneCR" << 10 << 1 << "";
        QTest::newRow("with CR") << "mitCR" << 5 << 1 << "5\r";
        QTest::newRow("with CR, two digits") << "mitCR" << 99 << 1 << "99\r";
        QTest::newRow("with CR, three digits") << "mitCR" << 100 << 1 << "";
        QTest::newRow("Zelk, as the example asks channel 1")
            << "Zelk" << 1 << 1 << "1011110001001\r";
        QTest::newRow("Zelk, as the example asks channel 5")
            << "Zelk" << 5 << 179 << "1051110179001\r";
        QTest::newRow("Zelk, channel 16") << "Zelk" << 16 << 999 << "1161110999001\r";
        QTest::newRow("Zelk, maker 0 asks the firmware") << "Zelk" << 1 << 0 << "";
        QTest::newRow("Zelk, maker of four digits") << "Zelk" << 1 << 1000 << "";
        QTest::newRow("channel 0") << "mitCR" << 0 << 1 << "";
        QTest::newRow("no box") << "TO" << 1 << 1 << "";
        QTest::newRow("before any box") << "" << 1 << 1 << "";
    }
    void command() {
        QFETCH(QString, mode);
        QFETCH(int, channel);
        QFETCH(int, maker);
        QFETCH(QString, command);
        QCOMPARE(ChannelRequest::command(mode, channel, maker), command);
        // What the command asks is read back from it.
        if (!command.isEmpty()) QCOMPARE(ChannelRequest::channelAsked(command, mode), channel);
    }

    // Which commands ask a channel for a reading, as the examples and a measurement ask them.
    void channelAsked_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("channel");
        QTest::newRow("without CR, the identification") << "I"
                                                        << "ohneCR" << 0;
        QTest::newRow("without CR, two digits") << "12"
                                                << "ohneCR" << 0;
        QTest::newRow("with CR, none") << "0\r"
                                       << "mitCR" << 0;
        QTest::newRow("with CR, a leading zero") << "05\r"
                                                 << "mitCR" << 5;
        QTest::newRow("with CR, a number too long") << "100\r"
                                                    << "mitCR" << 0;
        QTest::newRow("with CR, without its CR") << "5"
                                                 << "mitCR" << 0;
        QTest::newRow("Zelk, the foot switch, three readings") << "1231111007003\r"
                                                               << "Zelk" << 23;
        QTest::newRow("Zelk, the firmware: maker 0") << "1011110000001\r"
                                                     << "Zelk" << 0;
        QTest::newRow("Zelk, not a command") << "1051120179001\r"
                                             << "Zelk" << 0;
        QTest::newRow("no box") << "1\r"
                                << "TO" << 0;
    }
    void channelAsked() {
        QFETCH(QString, command);
        QFETCH(QString, mode);
        QFETCH(int, channel);
        QCOMPARE(ChannelRequest::channelAsked(command, mode), channel);
    }

    void channelList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<QString>("error");
        using L = QList<int>;
        QTest::newRow("a range") << "1-8"
                                 << "mitCR" << L{1, 2, 3, 4, 5, 6, 7, 8} << "";
        QTest::newRow("a list") << "1,3,5"
                                << "ohneCR" << L{1, 3, 5} << "";
        QTest::newRow("blanks anywhere") << " 2 , 4 -\t6 "
                                         << "Zelk" << L{2, 4, 5, 6} << "";
        QTest::newRow("in the order typed") << "5,1"
                                            << "mitCR" << L{5, 1} << "";
        QTest::newRow("each channel once") << "1-4,3,1"
                                           << "mitCR" << L{1, 2, 3, 4} << "";
        QTest::newRow("a range of one") << "7-7"
                                        << "mitCR" << L{7} << "";
        QTest::newRow("above what the mode asks")
            << "1-10"
            << "ohneCR" << L{} << "Kanal 10 gibt es bei dieser Box nicht: erlaubt sind 1 bis 9";
        QTest::newRow("channel 0")
            << "0,1"
            << "mitCR" << L{} << "Kanal 0 gibt es bei dieser Box nicht: erlaubt sind 1 bis 99";
        QTest::newRow("a long number, as typed")
            << "99999999999"
            << "mitCR" << L{}
            << QString::fromUtf8(
                   "Kanal 99999999999 gibt es bei dieser Box nicht: erlaubt sind 1 bis 99");
        QTest::newRow("backwards")
            << "8-1"
            << "mitCR" << L{} << "Bereich 8-1: der erste Kanal muss der kleinere sein, also 1-8";
        const auto unreadable = [](const char* at) {
            return QString::fromUtf8("Kanäle nicht lesbar ab \u201E%1\u201C: erlaubt sind "
                                     "Kanalnummern und Bereiche, mit Kommas getrennt, z. B. 1-8 "
                                     "oder 1,3,5")
                .arg(QString::fromUtf8(at));
        };
        QTest::newRow("two commas") << "1,,3"
                                    << "mitCR" << L{} << unreadable(",3");
        QTest::newRow("a comma at the end") << "1,3, "
                                            << "mitCR" << L{} << unreadable(",");
        QTest::newRow("an open range") << "1-"
                                       << "mitCR" << L{} << unreadable("-");
        QTest::newRow("blanks between numbers") << "1 3"
                                                << "mitCR" << L{} << unreadable("3");
        QTest::newRow("a letter") << "1,a"
                                  << "mitCR" << L{} << unreadable("a");
        QTest::newRow("a full-width digit")
            << QString::fromUtf8("１") << "mitCR" << L{} << unreadable("１");
        QTest::newRow("a long rest, cut") << "1;2;3;4;5;6;7;8"
                                          << "mitCR" << L{} << unreadable(";2;3;4;5;6;7…");
        QTest::newRow("a comma and a long run of blanks")
            << "1," + QString(200000, ' ') << "mitCR" << L{} << unreadable(",");
        QTest::newRow("nothing") << "  "
                                 << "mitCR" << L{}
                                 << QString::fromUtf8(
                                        "Keine Kanäle angegeben: z. B. 1-8 oder 1,3,5");
        QTest::newRow("no box") << "1-8"
                                << "TO" << L{}
                                << "Keine Box verbunden, deren Kanäle sich abfragen lassen";
    }
    void channelList() {
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QFETCH(QList<int>, channels);
        QFETCH(QString, error);
        const ChannelList list = ChannelList::parse(text, mode);
        QCOMPARE(list.error, error);
        QCOMPARE(list.channels, channels);
        QCOMPARE(list.ok(), error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReadings)
#include "tst_readings.moc"
