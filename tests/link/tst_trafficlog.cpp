// The traffic log: its lines, and what the serial port writes there against pseudo-terminals.
#include "link/codepage.h"
#include "link/qtcomport.h"
#include "link/trafficlog.h"
#include "tests/support/link/portreading.h"
#include "tests/support/link/ptypair.h"
#include "tests/support/link/smalldisk.h"
#include "texts/texts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(cannot be read)")};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (lines.last().isEmpty()) lines.removeLast(); // every line ends with LF
    return lines;
}

// The lines without their times, after checking that each has one and that they do not go
// back.
QStringList untimed(const QStringList& lines) {
    static const QRegularExpression time(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d) )"));
    QStringList out;
    QString last;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = time.match(line);
        if (!m.hasMatch()) return {"no time: " + line};
        if (m.captured(1) < last) return {"back in time: " + line};
        last = m.captured(1);
        out << line.mid(m.capturedLength());
    }
    return out;
}

struct PortRig {
    QTemporaryDir dir;
    QString path = dir.filePath("traffic.log");
    TrafficLog log{path};
    std::unique_ptr<Pty> pty = std::make_unique<Pty>();
    QString device = pty->slavePath();
    QtComPort port{PortMap({device}, false)};
    QSignalSpy notified{&port, &ComPort::onComm};

    PortRig() {
        if (!log.open()) qFatal("log: %s", qPrintable(log.errorString()));
        port.setTrafficLog(&log);
    }
    QStringList lines() const { return untimed(linesOf(path)); }
};
} // namespace

class TestTrafficLog : public QObject {
    Q_OBJECT
  private slots:
    void visible_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << QByteArray("E,1101 K00+0012.345") << "E,1101 K00+0012.345";
        QTest::newRow("line ends") << QByteArray("a\r\nb\n\r") << "a<CR><LF>b<LF><CR>";
        QTest::newRow("controls") << QByteArray("\x1B[0m\x00\x7F\t", 7) << "<1B>[0m<00><7F><09>";
        QTest::newRow("the tag's own bracket") << QByteArray("<CR>") << "<3C>CR>";
        QTest::newRow("Windows-1252 as UTF-8")
            << QByteArray("\xFC\x80\x84\xA0\xFF") << QString::fromUtf8("ü€„\u00A0ÿ");
        QTest::newRow("codes Windows-1252 leaves undefined")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << "<81><8D><8F><90><9D>";
    }
    void visible() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(TrafficLog::visible(bytes), shown);
    }

    void linesAtTheirTimes() {
        // Every line is in the file as soon as it is known; the port's line comes with its
        // first bytes, at the time it was opened, and a port opened and closed without traffic
        // (a probe) leaves no line.
        QTemporaryDir dir;
        const QString path = dir.filePath("traffic.log");
        QDateTime now(QDate(2026, 12, 13), QTime(14, 2, 11, 407));
        QStringList expected;
        {
            TrafficLog log(path, [&] { return now; });
            QVERIFY(log.open());
            expected << "2026-12-13 14:02:11.407 -- boxtest gestartet";
            QCOMPARE(linesOf(path), expected);

            log.portOpened(3, "/dev/ttyS2");
            now = now.addMSecs(5);
            log.portClosed();
            log.portOpened(1, "/dev/ttyUSB0");
            now = now.addMSecs(300);
            QCOMPARE(linesOf(path), expected);
            log.sent("I\r");
            expected << QString::fromUtf8("2026-12-13 14:02:11.412 -- Com 1 geöffnet: /dev/ttyUSB0")
                     << "2026-12-13 14:02:11.712 tx I<CR>";
            QCOMPARE(linesOf(path), expected);
            now = now.addMSecs(3);
            log.received("MUX-8 V3.2\r\n");
            expected << "2026-12-13 14:02:11.715 rx MUX-8 V3.2<CR><LF>";
            QCOMPARE(linesOf(path), expected);
            now = now.addSecs(60);
            log.lineFailed();
            expected << QString::fromUtf8(
                "2026-12-13 14:03:11.715 -- Com 1: Leitung unterbrochen oder Gerät entfernt");
            QCOMPARE(linesOf(path), expected);
            log.portClosed();
            expected << "2026-12-13 14:03:11.715 -- Com 1 geschlossen";
            QCOMPARE(linesOf(path), expected);
            now = now.addMSecs(1);
        }
        expected << "2026-12-13 14:03:11.716 -- boxtest beendet";
        QCOMPARE(linesOf(path), expected);
    }

    void appendsToWhatIsThere() {
        QTemporaryDir dir;
        const QString path = dir.filePath("traffic.log");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an earlier run\n");
        }
        TrafficLog log(path);
        QVERIFY(log.open());
        const QStringList lines = linesOf(path);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("an earlier run"));
        QVERIFY(lines[1].endsWith(" -- boxtest gestartet"));
    }

    void aFileThatCannotBeOpened_data() {
        QTest::addColumn<QString>("name"); // in a fresh folder
        QTest::newRow("folder missing") << "missing/traffic.log";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a named pipe nobody reads") << "pipe";
    }
    void aFileThatCannotBeOpened() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        QElapsedTimer took;
        took.start();
        TrafficLog log(dir.filePath(name));
        QVERIFY(!log.open());
        QVERIFY(took.elapsed() < 5000); // does not wait for a reader
        QVERIFY(!log.errorString().isEmpty());
    }

    void aFailingWriteIsToldOnceAndEndsTheLog() {
        if (!QFile::exists("/dev/full")) QSKIP("needs /dev/full, which fails every write");
        QStringList told;
        TrafficLog log("/dev/full");
        log.setFailureHandler([&](const QString& reason) { told << reason; });
        QVERIFY(!log.open()); // the first line does not get through
        QCOMPARE(log.errorString(), texts::systemReason(ENOSPC)); // the system's reason, in words
        log.sent("I\r");
        log.received("E\r");
        QCOMPARE(told, QStringList{log.errorString()});
        QVERIFY(QFile::exists("/dev/full")); // what it did not create it leaves alone
    }

    // Anything that takes writes will do: a named pipe with a reader, a pipe, a terminal.
    void logsToAnythingWritable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a named pipe with a reader") << "fifo";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a terminal") << "terminal";
    }
    void logsToAnythingWritable() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        Pty pty;
        int pipeEnds[2] = {-1, -1};
        QVERIFY(::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0);
        const auto closePipe = qScopeGuard([&] {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        });
        QString path;
        int reader = -1;
        if (kind == "fifo") {
            path = dir.filePath("pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        } else if (kind == "pipe") {
            path = QString("/proc/self/fd/%1").arg(pipeEnds[1]);
            reader = ::dup(pipeEnds[0]);
        } else {
            path = pty.slavePath();
        }
        const auto closeReader = qScopeGuard([&] {
            if (reader >= 0) ::close(reader);
        });
        {
            TrafficLog log(path);
            QVERIFY2(log.open(), qPrintable(log.errorString()));
            log.sent("I\r");
        }
        QByteArray got;
        if (kind == "terminal") {
            got = pty.read(500);
        } else {
            char buffer[4096];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) got = QByteArray(buffer, n);
        }
        const QStringList lines =
            untimed(QString::fromUtf8(got).remove('\r').split('\n', Qt::SkipEmptyParts));
        QCOMPARE(lines, (QStringList{"-- boxtest gestartet", "tx I<CR>", "-- boxtest beendet"}));
    }

    // A reader that goes away: the log stops with the reason, and the program goes on.
    void aPipeWhoseReaderLeft() {
        int pipeEnds[2] = {-1, -1};
        QVERIFY(::pipe2(pipeEnds, O_CLOEXEC) == 0);
        TrafficLog log(QString("/proc/self/fd/%1").arg(pipeEnds[1]));
        QVERIFY(log.open());
        ::close(pipeEnds[0]);
        QStringList told;
        log.setFailureHandler([&](const QString& reason) { told << reason; });
        log.sent("I\r");
        log.sent("I\r");
        ::close(pipeEnds[1]);
        QCOMPARE(told, QStringList{texts::systemReason(EPIPE)});
    }

    // On a full disk a line goes whole or not at all, the reason is the system's, and a log
    // that cannot write its first line leaves no empty file behind.
    void aFullDisk() {
        SmallDisk disk;
        if (!disk.mounted()) QSKIP(SmallDisk::kCannotMount);
        const QString path = disk.filePath("traffic.log");
        {
            TrafficLog log(path);
            QVERIFY(log.open());
            disk.fillBlocks();
            QStringList told;
            log.setFailureHandler([&](const QString& reason) { told << reason; });
            log.received(QByteArray(8192, 'x')); // more than the last block takes
            QCOMPARE(told, QStringList{texts::systemReason(ENOSPC)});
        }
        QCOMPARE(untimed(linesOf(path)), QStringList{"-- boxtest gestartet"});

        QVERIFY(QFile::remove(path));
        disk.fillBlocks(); // what the log held too
        TrafficLog again(path);
        QVERIFY(!again.open());
        QCOMPARE(again.errorString(), texts::systemReason(ENOSPC));
        QCOMPARE(disk.names(), QStringList());
    }

    // The serial port against a pseudo-terminal.

    void anExchange() {
        PortRig rig;
        QCOMPARE(rig.port.open(), 0);
        rig.port.close(); // a probe: no trace
        QCOMPARE(rig.port.open(), 0);
        QCOMPARE(rig.port.output("I\r"), 0);
        QCOMPARE(rig.pty->read(), QByteArray("I\r"));
        rig.pty->write("MUX-8 V3.2\r\n");
        QVERIFY(rig.notified.wait(2000));
        QString reply;
        QTRY_COMPARE(reply += readAll(rig.port), QString("MUX-8 V3.2\r\n"));
        QCOMPARE(rig.port.output(QString::fromUtf8("1ü\r")), 0);
        rig.port.close();
        QCOMPARE(rig.lines(),
                 (QStringList{"-- boxtest gestartet",
                              QString::fromUtf8("-- Com 1 geöffnet: ") + rig.device, "tx I<CR>",
                              "rx MUX-8 V3.2<CR><LF>", QString::fromUtf8("tx 1ü<CR>"),
                              "-- Com 1 geschlossen"}));
    }

    void anUnsolicitedLineIsLoggedBeforeItIsRead() {
        PortRig rig;
        QCOMPARE(rig.port.open(), 0);
        rig.pty->write("K00+0012.345\r\n");
        QVERIFY(rig.notified.wait(2000)); // nobody reads
        const QStringList logged{"-- boxtest gestartet",
                                 QString::fromUtf8("-- Com 1 geöffnet: ") + rig.device,
                                 "rx K00+0012.345<CR><LF>"};
        QCOMPARE(rig.lines(), logged);
        QCOMPARE(readAll(rig.port), QString("K00+0012.345\r\n"));
        QCOMPARE(rig.lines(), logged); // reading adds nothing

        // What was received and never read was still received.
        rig.pty->write("K01");
        QTRY_VERIFY(rig.notified.size() > 1);
        rig.port.close();
        QCOMPARE(rig.lines(), logged + QStringList({"rx K01", "-- Com 1 geschlossen"}));
    }

    void anUnplug() {
        PortRig rig;
        QCOMPARE(rig.port.open(), 0);
        rig.pty->write("ab");
        QVERIFY(rig.notified.wait(2000));
        rig.pty.reset(); // the far end is gone
        QTRY_COMPARE(rig.notified.size(), 2);
        const QStringList logged{
            "-- boxtest gestartet", QString::fromUtf8("-- Com 1 geöffnet: ") + rig.device, "rx ab",
            QString::fromUtf8("-- Com 1: Leitung unterbrochen oder Gerät entfernt")};
        QCOMPARE(rig.lines(), logged);
        QCOMPARE(readAll(rig.port), QString("ab")); // what came before, logged once
        QCOMPARE(rig.port.output("x"), int(ComPort::DeviceFailed));
        rig.port.close();
        QCOMPARE(rig.lines(), logged + QStringList({"-- Com 1 geschlossen"}));
    }

    void everyByteOnceAndInOrderWhileTheReaderWaits() {
        // A box that streams while the handler reads one character at a time and then waits
        // inside the notification, as a click's exchange may: what arrives meanwhile is read by
        // nested notifications. Every byte the program reads was logged before, once, in order.
        PortRig rig;
        QCOMPARE(rig.port.open(), 0);
        QString read;
        bool waiting = false;
        connect(&rig.port, &ComPort::onComm, this, [&] {
            read += readAll(rig.port);
            if (waiting) return;
            waiting = true;
            QTest::qWait(10);
            waiting = false;
        });
        {
            PtyStream stream(*rig.pty, "K00+0012.345\r\n\xFC<", std::chrono::microseconds(700));
            QTest::qWait(1500);
        }
        for (qsizetype before = -1; before != read.size();) { // until nothing more comes
            before = read.size();
            QTest::qWait(200);
        }
        rig.port.close(); // would log what was received and not read
        QString received;
        int batches = 0;
        for (const QString& line : rig.lines())
            if (line.startsWith("rx ")) {
                received += line.mid(3);
                ++batches;
            }
        QVERIFY(read.size() > 1000);
        QVERIFY(batches > 10);
        QCOMPARE(received, TrafficLog::visible(toCp1252(read)));
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (const int exitCode = SmallDisk::runAsRootToItself(argc, argv); exitCode >= 0)
        return exitCode;
    TestTrafficLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_trafficlog.moc"
