// The box simulator: what its command line accepts, and that its log tells the truth.
#include "link/codepage.h"
#include "link/trafficlog.h"
#include "tests/support/link/boxsimprocess.h"
#include "tests/support/link/programrun.h"
#include "tools/boxsim/boxmodel.h"
#include "tools/boxsim/simoptions.h"

#include <QElapsedTimer>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
SimOptions parse(const QStringList& args) {
    std::vector<std::string> arguments;
    for (const QString& a : args)
        arguments.push_back(a.toStdString());
    return SimOptions::parse(arguments);
}

// The bytes of the log's lines of one direction, written back as the box's bytes.
QByteArray logged(const QString& log, const QString& direction = "tx") {
    QByteArray out;
    for (const QString& line : log.split('\n')) {
        if (!line.startsWith(direction + ' ')) continue;
        const QByteArray text = toCp1252(line.mid(3));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype close = text.indexOf('>', i);
            if (text[i] != '<' || close < 0) {
                out += text[i];
                continue;
            }
            const QByteArray name = text.mid(i + 1, close - i - 1);
            out += name == "CR" ? '\r' : name == "LF" ? '\n' : char(name.toInt(nullptr, 16));
            i = close;
        }
    }
    return out;
}

// The program's end of the simulator's line, opened as a raw terminal.
class FarEnd {
  public:
    explicit FarEnd(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios tio{};
        if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) return;
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~FarEnd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    bool write(const QByteArray& bytes) {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads until `lines` line ends have come, or nothing more came for quietMs.
    QByteArray readLines(int lines, int quietMs) {
        QByteArray out;
        QElapsedTimer quiet;
        quiet.start();
        while (out.count('\n') < lines && quiet.elapsed() < quietMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) continue;
            out.append(buf, n);
            quiet.restart();
        }
        return out;
    }

  private:
    int m_fd;
};
} // namespace

class TestBoxSim : public QObject {
    Q_OBJECT
  private slots:
    void refusesBadValues_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("delay: no number") << QStringList{"--delay", "abc"};
        QTest::newRow("delay: negative") << QStringList{"--delay", "-1"};
        QTest::newRow("delay: too long") << QStringList{"--delay", "60001"};
        QTest::newRow("delay: overflow") << QStringList{"--delay", "99999999999999999999999"};
        QTest::newRow("delay: trailing unit") << QStringList{"--delay", "5ms"};
        QTest::newRow("delay: trailing blank") << QStringList{"--delay", "5 "};
        QTest::newRow("delay: leading blank") << QStringList{"--delay", " 5"};
        QTest::newRow("delay: fraction") << QStringList{"--delay", "2.5"};
        QTest::newRow("delay: empty") << QStringList{"--delay", ""};
        QTest::newRow("split: no number") << QStringList{"--split", "abc"};
        QTest::newRow("split: negative") << QStringList{"--split", "-3"};
        QTest::newRow("split: too large") << QStringList{"--split", "4097"};
        QTest::newRow("rate: no number") << QStringList{"--rate", "abc"};
        QTest::newRow("rate: tiny") << QStringList{"--rate", "1e-300"};
        QTest::newRow("rate: too high") << QStringList{"--rate", "10001"};
        QTest::newRow("rate: beyond double") << QStringList{"--rate", "1e400"};
        QTest::newRow("rate: negative") << QStringList{"--rate", "-1"};
        QTest::newRow("rate: nan") << QStringList{"--rate", "nan"};
        QTest::newRow("rate: infinite") << QStringList{"--rate", "inf"};
        QTest::newRow("rate: trailing junk") << QStringList{"--rate", "2x"};
        QTest::newRow("burst: negative") << QStringList{"--burst", "-1"};
        QTest::newRow("burst: too large") << QStringList{"--burst", "100001"};
        QTest::newRow("burst: beyond int") << QStringList{"--burst", "2147483648"};
        QTest::newRow("ignore: negative") << QStringList{"--ignore", "-1"};
        QTest::newRow("ignore: beyond 64 bits") << QStringList{"--ignore", "18446744073709551616"};
        QTest::newRow("gauges: too many") << QStringList{"--gauges", "100"};
        QTest::newRow("gauges: negative") << QStringList{"--gauges", "-1"};
        QTest::newRow("makers: too many") << QStringList{"--makers", "1000"};
        QTest::newRow("makers: no number") << QStringList{"--makers", "all"};
        QTest::newRow("kind: unknown") << QStringList{"--kind", "fast"};
        QTest::newRow("format: unknown") << QStringList{"--format", "wide"};
        QTest::newRow("eol: unknown") << QStringList{"--eol", "cr lf"};
        QTest::newRow("value missing") << QStringList{"--kind", "zelk", "--delay"};
        QTest::newRow("unknown option") << QStringList{"--speed", "9600"};
    }
    void refusesBadValues() {
        QFETCH(QStringList, args);
        const SimOptions o = parse(args);
        QVERIFY(o.exit);
        QCOMPARE(o.exitCode, 2);
        const QString message = QString::fromStdString(o.message);
        // the first line names the option at fault
        QString option;
        for (const QString& a : args)
            if (a.startsWith("--")) option = a;
        QVERIFY2(message.startsWith("boxtest-sim: ") &&
                     message.section('\n', 0, 0).contains(option),
                 qPrintable(message));
        QVERIFY(message.endsWith(QString::fromUtf8(SimOptions::usage())));
    }

    void acceptsGoodValues_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("defaults") << QStringList{} << "delay split rate burst ignore gauges makers"
                                  << "5 0 0 20 0 8 999";
        QTest::newRow("no gauge, no maker")
            << QStringList{"--gauges", "0", "--makers", "0"} << "gauges makers"
            << "0 0";
        QTest::newRow("no delay") << QStringList{"--delay", "0"} << "delay"
                                  << "0";
        QTest::newRow("longest delay") << QStringList{"--delay", "60000"} << "delay"
                                       << "60000";
        QTest::newRow("split") << QStringList{"--split", "3"} << "split"
                               << "3";
        QTest::newRow("slow rate") << QStringList{"--rate", "0.001"} << "rate"
                                   << "0.001";
        QTest::newRow("rate with exponent") << QStringList{"--rate", "2.5e3"} << "rate"
                                            << "2500";
        QTest::newRow("rate off") << QStringList{"--rate", "0"} << "rate"
                                  << "0";
        QTest::newRow("largest burst") << QStringList{"--burst", "100000"} << "burst"
                                       << "100000";
        QTest::newRow("leading zeros") << QStringList{"--ignore", "007"} << "ignore"
                                       << "7";
        QTest::newRow("later wins") << QStringList{"--burst", "3", "--burst", "4"} << "burst"
                                    << "4";
        QTest::newRow("the rest") << QStringList{"--kind",       "zelk",   "--format", "long",
                                                 "--eol",        "lf",     "--ident",  "<X>",
                                                 "--timestamps", "--link", "/tmp/l",   "--log",
                                                 "/tmp/f"}
                                  << "kind format eol ident timestamps link log"
                                  << "2 1 <0A> <X> 1 /tmp/l /tmp/f";
    }
    void acceptsGoodValues() {
        QFETCH(QStringList, args);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const SimOptions o = parse(args);
        QVERIFY2(!o.exit, o.message.c_str());
        QStringList got;
        for (const QString& f : field.split(' ')) {
            if (f == "delay") got << QString::number(o.delay.count());
            if (f == "split") got << QString::number(o.split);
            if (f == "rate") got << QString::number(o.rate);
            if (f == "burst") got << QString::number(o.burst);
            if (f == "ignore") got << QString::number(o.ignore);
            if (f == "gauges") got << QString::number(o.box.gauges);
            if (f == "makers") got << QString::number(o.box.makers);
            if (f == "kind") got << QString::number(int(o.box.kind));
            if (f == "format") got << QString::number(int(o.box.format));
            if (f == "eol") got << (o.eol == "\n" ? "<0A>" : "?");
            if (f == "ident") got << QString::fromStdString(o.box.ident);
            if (f == "timestamps") got << QString::number(o.timestamps);
            if (f == "link") got << QString::fromStdString(o.linkPath);
            if (f == "log") got << QString::fromStdString(o.logPath);
        }
        QCOMPARE(got.join(' '), value);
    }

    // What the box answers the tool's example commands: by default a gauge on each channel
    // they ask and every maker known; the error replies one option away.
    void answers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("reply");
        const QStringList mux{"--kind", "mitcr"};
        const QStringList zelk{"--kind", "zelk"};
        QTest::newRow("channel 5") << mux << QByteArray("5\r") << QByteArray("K00+0017.345");
        QTest::newRow("channel 8, the last with a gauge")
            << mux << QByteArray("8\r") << QByteArray("K00+0020.345");
        QTest::newRow("channel 9") << mux << QByteArray("9\r") << QByteArray("K01 ---.---");
        QTest::newRow("channel 5 without a gauge")
            << mux + QStringList{"--gauges", "4"} << QByteArray("5\r") << QByteArray("K01 ---.---");
        QTest::newRow("channel 4 with four gauges")
            << mux + QStringList{"--gauges", "4"} << QByteArray("4\r")
            << QByteArray("K00+0016.345");
        QTest::newRow("no gauge at all")
            << mux + QStringList{"--gauges", "0"} << QByteArray("1\r") << QByteArray("K01 ---.---");
        QTest::newRow("long format, channel 5")
            << mux + QStringList{"--format", "long"} << QByteArray("5\r")
            << QByteArray("05  +00017.3450 mm");
        QTest::newRow("long format, channel 5 without a gauge")
            << mux + QStringList{"--format", "long", "--gauges", "4"} << QByteArray("5\r")
            << QByteArray("05 TO  -----.---- mm");
        QTest::newRow("without CR, channel 5")
            << QStringList{"--kind", "ohnecr"} << QByteArray("5") << QByteArray("K00+0017.345");
        QTest::newRow("Zelk firmware")
            << zelk << QByteArray("1011110000001\r") << QByteArray("ZELK-MUX V2.10");
        QTest::newRow("Zelk maker 179 on channel 5")
            << zelk << QByteArray("1051110179001\r") << QByteArray("05,+0012.3450");
        QTest::newRow("Zelk maker 999")
            << zelk << QByteArray("1011110999001\r") << QByteArray("01,+0012.3450");
        QTest::newRow("Zelk maker 179 unknown")
            << zelk + QStringList{"--makers", "99"} << QByteArray("1051110179001\r")
            << QByteArray("E,1103");
        QTest::newRow("Zelk maker 99 known")
            << zelk + QStringList{"--makers", "99"} << QByteArray("1011110099001\r")
            << QByteArray("01,+0012.3450");
        QTest::newRow("Zelk channel 5 without a gauge")
            << zelk + QStringList{"--gauges", "4"} << QByteArray("1051110179001\r")
            << QByteArray("E,1104");
        QTest::newRow("Zelk channel 9")
            << zelk << QByteArray("1091110001001\r") << QByteArray("E,1104");
    }
    void answers() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, reply);
        SimOptions o = parse(args);
        QVERIFY2(!o.exit, o.message.c_str());
        const std::vector<std::string> lines = o.box.receive(sent.toStdString());
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(QByteArray::fromStdString(lines.front()), reply);
    }

    // What the box sends of its own accord (--rate, a burst) is a measurement line as it
    // answers one; a Zelk box's names the channel, as its foot switch sends it.
    void unsolicitedLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("short") << QStringList{} << QByteArray("K00+0015.345");
        QTest::newRow("long") << QStringList{"--format", "long"}
                              << QByteArray("03  +00015.3450 mm");
        QTest::newRow("Zelk") << QStringList{"--kind", "zelk"} << QByteArray("03,+0012.3450");
        QTest::newRow("Zelk, no gauge on the channel")
            << QStringList{"--kind", "zelk", "--gauges", "2"} << QByteArray("E,1104");
    }
    void unsolicitedLines() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, line);
        SimOptions o = parse(args);
        QVERIFY2(!o.exit, o.message.c_str());
        QCOMPARE(QByteArray::fromStdString(o.box.measurement(3)), line);
    }

    // The log is read by a person: every byte shows as in the tool's own traffic log, as the
    // UTF-8 of its Windows-1252 character or by name.
    void logShowsBytesAsTheToolsLogDoes() {
        BoxSimProcess sim({"--kind", "silent"});
        QVERIFY(sim.started());
        FarEnd far(sim.path());
        QVERIFY(far.isOpen());
        QByteArray all;
        for (int c = 0; c < 256; ++c)
            all += char(c);
        QVERIFY(far.write(all));
        QVERIFY2(sim.waitReceived(TrafficLog::visible(all)), qPrintable(sim.received()));
        const QString received = sim.received();
        for (const char* piece :
             {"<0C><CR><0E>", "<1F> !", ";<3C>=>", "~<7F>€<81>‚", "<9D>žŸ", "ÿ"})
            QVERIFY2(received.contains(QString::fromUtf8(piece)), piece);
        QCOMPARE(logged(sim.log(), "rx"), all);
    }

    // The simulator itself: a bad value ends it with the usage on stderr, before any terminal.
    void badValueEndsTheSimulator_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("delay") << QStringList{"--delay", "abc"};
        QTest::newRow("split") << QStringList{"--split", "abc"};
        QTest::newRow("rate") << QStringList{"--rate", "1e-300"};
    }
    void badValueEndsTheSimulator() {
        QFETCH(QStringList, args);
        const ProgramRun sim = runProgram(QStringLiteral(BOXSIM_PATH), args);
        QVERIFY2(sim.finished, "the simulator is still running");
        QCOMPARE(sim.exitCode, 2);
        QVERIFY(sim.out.isEmpty()); // no terminal made
        QVERIFY2(sim.err.startsWith("boxtest-sim: " + args[0]), qPrintable(sim.err));
        QVERIFY(sim.err.endsWith(QString::fromUtf8(SimOptions::usage())));
    }

    // A burst larger than the terminal holds, while the far end does not read: the simulator
    // sends what the terminal takes, keeps the rest in order, and logs exactly what it sent.
    void burstIsLoggedAsSent() {
        const int lines = 20000;
        BoxSimProcess sim({"--burst", QString::number(lines)});
        QVERIFY(sim.started());
        FarEnd far(sim.path());
        QVERIFY(far.isOpen());
        // the simulator has seen the far end once it reads from it
        QVERIFY(far.write("\r"));
        QVERIFY(sim.waitReceived("<CR>"));

        sim.burst();
        QVERIFY(QTest::qWaitFor([&] { return !logged(sim.log()).isEmpty(); }, 10000));
        QTest::qWait(1000); // not reading: the terminal fills up
        const QByteArray beforeReading = logged(sim.log());
        const qsizetype all = lines * qsizetype(BoxModel().measurement(1).size() + 2); // CR LF
        QVERIFY2(beforeReading.size() < all / 2, "the terminal took the whole burst at once");

        const QByteArray received = far.readLines(lines, 5000);
        QCOMPARE(received.count('\n'), lines);
        QCOMPARE(received.size(), all);
        // the log line follows the write
        QVERIFY(QTest::qWaitFor([&] { return logged(sim.log()).size() >= received.size(); }, 5000));
        QCOMPARE(logged(sim.log()), received);
    }

    // What the program wrote just before it closed the port reaches the box all the same,
    // however late the box comes to read it.
    void readsWhatCameBeforeTheFarEndClosed() {
        BoxSimProcess sim;
        QVERIFY(sim.started());
        {
            FarEnd far(sim.path());
            QVERIFY(far.isOpen());
            QVERIFY(far.write("\r"));
            QVERIFY(sim.waitReceived("<CR>"));
            sim.pause();
            QTest::qWait(200); // stopped for sure
            QVERIFY(far.write("I\r"));
        } // closed while the box does not read
        sim.resume();
        QVERIFY(sim.waitReceived("<CR>I<CR>"));
    }
};

QTEST_GUILESS_MAIN(TestBoxSim)
#include "tst_boxsim.moc"
