// The Telnet and RFC 2217 client codec on tables of byte sequences.
#include "link/telnetcodec.h"

#include <QTest>
#include <initializer_list>

namespace {
using T = TelnetCodec;
// Codes named after the codec's own constants, so the rows below stay in step with what the codec
// treats as commands and options.
constexpr int IAC = T::IAC, WILL = T::WILL, WONT = T::WONT, DO = T::DO, DONT = T::DONT, SB = T::SB,
              SE = T::SE;
// Commands the codec has no constant for; the rows use them only as bytes that must be dropped
// from the data.
constexpr int NOP = 241, DM = 242, BRK = 243, AYT = 246, GA = 249;
constexpr int BINARY = T::kBinary, ECHO = T::kEcho, SGA = T::kSuppressGoAhead,
              COMPORT = T::kComPort;
constexpr int TTYPE = 24, NAWS = 31;

// Builds a byte array from a list of ints; each value is cut to one char, so the lists are meant
// to hold values from 0 to 255.
QByteArray b(std::initializer_list<int> bytes) {
    QByteArray out;
    for (const int v : bytes)
        out += char(v);
    return out;
}

// What the client sends once the server agrees to the option: 9600 baud, 8 data bits, no
// parity, 1 stop bit, no flow control.
QByteArray settings() {
    // The settings are five sub-negotiations, 10 + 7 + 7 + 7 + 7 = 38 bytes; the limit in
    // negotiationNeverLoops counts on this size.
    return b({IAC, SB, COMPORT, 1, 0x00, 0x00, 0x25, 0x80, IAC, SE}) +
           b({IAC, SB, COMPORT, 2, 8, IAC, SE}) + b({IAC, SB, COMPORT, 3, 1, IAC, SE}) +
           b({IAC, SB, COMPORT, 4, 1, IAC, SE}) + b({IAC, SB, COMPORT, 5, 1, IAC, SE});
}

// The server's answers to those settings, as ser2net sends them.
QByteArray settingsAnswered(int baudHigh = 0x00, int baudMid = 0x25, int baudLow = 0x80) {
    // The three parameters let a row answer a speed other than the one asked for; the defaults
    // echo the requested bytes.
    return b({IAC, SB, COMPORT, 101, 0x00, baudHigh, baudMid, baudLow, IAC, SE}) +
           b({IAC, SB, COMPORT, 102, 8, IAC, SE}) + b({IAC, SB, COMPORT, 103, 1, IAC, SE}) +
           b({IAC, SB, COMPORT, 104, 1, IAC, SE}) + b({IAC, SB, COMPORT, 105, 1, IAC, SE});
}

// Data and answers are summed over all pieces; the option state and whether the settings were
// answered are read once, after the last piece.
struct Decoded {
    QByteArray data;
    QByteArray answer;
    TelnetCodec::Option option;
    bool answered;
};

// A started codec fed `in` in pieces of `piece` bytes (0: all at once).
Decoded decode(const QByteArray& in, qsizetype piece) {
    TelnetCodec codec;
    codec.start();
    Decoded out;
    // With piece 0 the whole input is one step; the max keeps the step above zero even for an
    // empty input.
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(in.size(), 1);
    for (qsizetype i = 0; i < in.size(); i += step) {
        out.data += codec.decode(in.mid(i, step));
        // Answers are collected after every piece, so a reply produced mid-stream counts the same
        // as one produced at the end.
        out.answer += codec.takeAnswer();
    }
    out.option = codec.comPortOption();
    out.answered = codec.settingsAnswered();
    return out;
}
} // namespace

// Tests the codec alone, on byte tables, with no socket.
class TestTelnetCodec : public QObject {
    Q_OBJECT
  private slots:
    void startAsksForTheOptionAndBinary() {
        TelnetCodec codec;
        QCOMPARE(codec.comPortOption(), TelnetCodec::Option::Pending);
        // Starting offers the option and binary in both directions, yet the option stays Pending
        // until the server replies, and no answer waits to be taken.
        QCOMPARE(codec.start(), b({IAC, WILL, COMPORT, IAC, WILL, BINARY, IAC, DO, BINARY}));
        QCOMPARE(codec.comPortOption(), TelnetCodec::Option::Pending);
        QCOMPARE(codec.takeAnswer(), QByteArray());
    }

    // Every row is decoded at once, one byte at a time and in pieces of two: a command or a
    // sub-negotiation split across reads must come out the same.
    void decodes_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("answer");

        QTest::newRow("plain data") << QByteArray("I\r\n") << QByteArray("I\r\n") << QByteArray();
        // Each IAC pair yields one 0xFF, so four IACs in a row give two data bytes.
        QTest::newRow("doubled 0xFF is one data byte")
            << QByteArray("a") + b({IAC, IAC}) + "b" + b({IAC, IAC, IAC, IAC})
            << QByteArray("a\xff"
                          "b\xff\xff")
            << QByteArray();
        // A lone IAC SE outside a sub-negotiation is dropped like the other commands.
        QTest::newRow("commands without meaning to a line are dropped")
            << b({'x', IAC, NOP, 'y', IAC, GA, IAC, DM, IAC, BRK, IAC, AYT, IAC, SE, 'z'})
            << QByteArray("xyz") << QByteArray();
        QTest::newRow("ser2net's opening")
            << b({IAC,  WILL, SGA, IAC,    DO,  SGA,  IAC,    WILL, ECHO, IAC,    DONT,
                  ECHO, IAC,  DO,  BINARY, IAC, WILL, BINARY, IAC,  DO,   COMPORT})
            << QByteArray()
            // Binary crosses the client's own request: no answer. Echo is refused, and not
            // doing it needs no answer. Agreeing to the option sends the settings.
            << b({IAC, DO, SGA, IAC, WILL, SGA, IAC, DONT, ECHO}) + settings();
        QTest::newRow("unknown options are refused")
            << b({IAC, WILL, TTYPE, 'a', IAC, DO, NAWS, 'b'}) << QByteArray("ab")
            << b({IAC, DONT, TTYPE, IAC, WONT, NAWS});
        QTest::newRow("switching off what is off needs no answer")
            << b({IAC, WONT, TTYPE, IAC, DONT, NAWS, IAC, WONT, ECHO}) << QByteArray()
            << QByteArray();
        // The second WILL SGA and both DO BINARY get nothing, because start already sent WILL
        // BINARY.
        QTest::newRow("a request for the state already in needs no answer")
            << b({IAC, WILL, SGA, IAC, WILL, SGA, IAC, DO, BINARY, IAC, DO, BINARY}) << QByteArray()
            << b({IAC, DO, SGA});
        // Only a change from an agreed state is acknowledged, here DONT after the earlier DO.
        QTest::newRow("switched off after agreeing: acknowledged")
            << b({IAC, WILL, SGA, IAC, WONT, SGA}) << QByteArray()
            << b({IAC, DO, SGA, IAC, DONT, SGA});
        QTest::newRow("notifications are no data")
            << QByteArray("A") + b({IAC, SB, COMPORT, 106, 0x60, IAC, SE}) + "B" +
                   b({IAC, SB, COMPORT, 107, 0x30, IAC, SE}) + "C" +
                   b({IAC, SB, COMPORT, 108, IAC, SE, IAC, SB, COMPORT, 109, IAC, SE})
            << QByteArray("ABC") << QByteArray();
        // The doubled IAC inside the sub-negotiation is payload; only the IAC SE after it ends the
        // sub-negotiation, and 'q' is data again.
        QTest::newRow("0xFF inside a sub-negotiation")
            << b({IAC, SB, COMPORT, 107, IAC, IAC, IAC, SE, 'q'}) << QByteArray("q")
            << QByteArray();
        QTest::newRow("sub-negotiation of an unknown option")
            << b({IAC, SB, TTYPE, 0, 'v', 't', IAC, SE, 'k'}) << QByteArray("k") << QByteArray();
        // The 100000 payload bytes are thrown away, but the parser still finds IAC SE and resumes
        // with "ok".
        QTest::newRow("an overlong sub-negotiation is dropped")
            << b({IAC, SB, TTYPE}) + QByteArray(100000, 'x') + b({IAC, SE}) + "ok"
            << QByteArray("ok") << QByteArray();
        // IAC WILL inside the sub-negotiation ends it: the bytes "lost" are discarded, and the
        // WILL is answered as usual.
        QTest::newRow("a command cuts a sub-negotiation short")
            << b({IAC, SB, COMPORT, 107, 'l', 'o', 's', 't', IAC, WILL, SGA, 'z'})
            << QByteArray("z") << b({IAC, DO, SGA});
        QTest::newRow("the server asks for the signature")
            << b({IAC, SB, COMPORT, 100, IAC, SE}) << QByteArray()
            << b({IAC, SB, COMPORT, 0, 'b', 'o', 'x', 't', 'e', 's', 't', IAC, SE});
        QTest::newRow("the server's own signature needs no answer")
            << b({IAC, SB, COMPORT, 100, 's', '2', 'n', IAC, SE}) << QByteArray() << QByteArray();
        // The client only offers the option, so a server offering it in return is refused.
        QTest::newRow("the server offers to be the client")
            << b({IAC, WILL, COMPORT}) << QByteArray() << b({IAC, DONT, COMPORT});
    }
    void decodes() {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, answer);
        // Pieces of one and two bytes split every command and sub-negotiation at each possible
        // place.
        for (const qsizetype piece : {0, 1, 2}) {
            const Decoded out = decode(in, piece);
            QCOMPARE(out.data, data);
            QCOMPARE(out.answer, answer);
        }
    }

    void theComPortOption_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<TelnetCodec::Option>("option");
        QTest::addColumn<bool>("answered");
        using O = TelnetCodec::Option;
        QTest::newRow("no answer yet") << QByteArray("data") << O::Pending << false;
        // Agreement alone does not mark the settings answered; that needs the server's replies as
        // well.
        QTest::newRow("agreed") << b({IAC, DO, COMPORT}) << O::Agreed << false;
        QTest::newRow("refused") << b({IAC, DONT, COMPORT}) << O::Refused << false;
        QTest::newRow("withdrawn after agreeing")
            << b({IAC, DO, COMPORT, IAC, DONT, COMPORT}) << O::Refused << false;
        QTest::newRow("settings answered")
            << b({IAC, DO, COMPORT}) + settingsAnswered() << O::Agreed << true;
        // Chopping 7 bytes removes exactly the last reply, IAC SB COMPORT 105 1 IAC SE.
        QTest::newRow("a setting not answered")
            << b({IAC, DO, COMPORT}) + settingsAnswered().chopped(7) << O::Agreed << false;
        // Replies that come before DO COMPORT arrive before the settings are sent, so they are not
        // counted.
        QTest::newRow("answers before the settings were sent do not count")
            << settingsAnswered() + b({IAC, DO, COMPORT}) << O::Agreed << false;
        // mid(10) drops the first 10-byte reply, and the replacement carries two value bytes
        // instead of four, so that reply does not count.
        QTest::newRow("an answer without its value does not count")
            << b({IAC, DO, COMPORT}) + settingsAnswered().mid(10) +
                   b({IAC, SB, COMPORT, 101, 0, 0, IAC, SE})
            << O::Agreed << false;
    }
    void theComPortOption() {
        QFETCH(QByteArray, in);
        QFETCH(TelnetCodec::Option, option);
        QFETCH(bool, answered);
        // Only whole and single-byte feeding are checked here.
        for (const qsizetype piece : {0, 1}) {
            const Decoded out = decode(in, piece);
            QCOMPARE(out.option, option);
            QCOMPARE(out.answered, answered);
        }
    }

    void theServersSettingsAreKept() {
        TelnetCodec codec;
        codec.start();
        // The speed bytes 0x01 0xC2 0x00 form 115200, which differs from the 9600 requested.
        codec.decode(b({IAC, DO, COMPORT}) + settingsAnswered(0x01, 0xC2, 0x00)); // 115200
        QVERIFY(codec.settingsAnswered());
        QCOMPARE(codec.serverSettings().baudRate, 115200u);
        QCOMPARE(codec.serverSettings().dataSize, uint8_t(8));
        // The server's settings are kept apart from the requested ones, so a mismatch stays
        // visible.
        QVERIFY(!(codec.serverSettings() == codec.settings()));

        TelnetCodec agreed;
        agreed.start();
        agreed.decode(b({IAC, DO, COMPORT}) + settingsAnswered());
        QVERIFY(agreed.serverSettings() == agreed.settings());
    }

    // Only 0xFF is doubled; bytes equal to WILL or SE pass unchanged, since outside an IAC they
    // are plain data.
    void encodingDoublesEvery0xFF_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("text") << QByteArray("I\r") << QByteArray("I\r");
        QTest::newRow("one") << b({IAC}) << b({IAC, IAC});
        QTest::newRow("among others")
            << b({'a', IAC, IAC, 'b', WILL, SE}) << b({'a', IAC, IAC, IAC, IAC, 'b', WILL, SE});
    }
    void encodingDoublesEvery0xFF() {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        QCOMPARE(TelnetCodec::encode(data), wire);
    }

    // All 256 values twice, so 0xFF also sits next to every other byte on the wire.
    void everyByteComesBackThroughTheWire() {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        all += all;
        TelnetCodec codec;
        codec.start();
        // No answer is expected, which shows that escaped data bytes are never read as
        // negotiation.
        QCOMPARE(codec.decode(TelnetCodec::encode(all)), all);
        QCOMPARE(codec.takeAnswer(), QByteArray());
    }

    // A server that keeps switching an option, or keeps offering what was refused, gets a
    // bounded number of answers, however long it goes on.
    void negotiationNeverLoops_data() {
        QTest::addColumn<QByteArray>("repeated");
        QTest::newRow("toggling") << b({IAC, WILL, SGA, IAC, WONT, SGA});
        QTest::newRow("toggling the option") << b({IAC, DO, COMPORT, IAC, DONT, COMPORT});
        QTest::newRow("offering again what was refused") << b({IAC, WILL, ECHO});
        QTest::newRow("asking for the signature") << b({IAC, SB, COMPORT, 100, IAC, SE});
    }
    void negotiationNeverLoops() {
        QFETCH(QByteArray, repeated);
        TelnetCodec codec;
        codec.start();
        qsizetype answered = 0;
        for (int i = 0; i < 10000; ++i) {
            codec.decode(repeated);
            answered += codec.takeAnswer().size();
        }
        // Each change of one side of an option, with the settings each time the option comes
        // on, or one signature: within the limit.
        const qsizetype most = TelnetCodec::kMaxAnswersPerOption * (3 + settings().size() + 13);
        QVERIFY2(answered <= most, qPrintable(QString::number(answered)));
        // A lower bound as well, so a codec that never answers cannot pass this check.
        QVERIFY(answered > 0);
    }
};

QTEST_GUILESS_MAIN(TestTelnetCodec)
#include "tst_telnetcodec.moc"
