// Writing lines to pipes, named pipes and terminals whose reader is slow, stops or goes: the
// writer never waits, a slow reader loses nothing, and a stopped one ends it with one message.
// Where a path leads when a file is written there, and the links of other users in a folder
// where anybody makes files, which are not followed.
#include "link/linewriter.h"
#include "link/writablepath.h"
#include "tests/support/link/ptypair.h"
#include "tests/support/link/stickyfolder.h"
#include "texts/texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// Numbered lines of about 100 bytes, so that a lost, doubled or cut line shows.
QByteArray line(int n) {
    return QByteArray::number(n).rightJustified(8, '0') + ' ' + QByteArray(90, 'x') + '\n';
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

QByteArray lines(int count) {
    QByteArray all;
    for (int n = 0; n < count; ++n)
        all += line(n);
    return all;
}

// A reader at the other end: a pipe, a named pipe or a terminal, that the writer writes to by
// path.
class Reader {
  public:
    explicit Reader(const QString& kind) {
        if (kind == "pipe") {
            int ends[2] = {-1, -1};
            if (::pipe2(ends, O_CLOEXEC) != 0) qFatal("pipe2");
            m_fd = ends[0];
            m_writeEnd = ends[1];
            m_path = QString("/proc/self/fd/%1").arg(m_writeEnd);
        } else if (kind == "fifo") {
            m_path = m_dir.filePath("fifo");
            if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0) qFatal("mkfifo");
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ::fcntl(m_fd, F_SETFL, 0); // the reads of a reader that waits
        } else {
            m_pty = std::make_unique<Pty>();
            m_path = m_pty->slavePath();
            m_fd = m_pty->masterFd();
        }
    }
    ~Reader() {
        stopThread();
        if (!m_pty && m_fd >= 0) ::close(m_fd);
        if (m_writeEnd >= 0) ::close(m_writeEnd);
    }
    QString path() const { return m_path; }

    // Reads up to `chunk` bytes every `pause` on a thread of its own, until closed or gone.
    void readSlowly(int chunk, std::chrono::milliseconds pause) {
        m_thread = std::thread([this, chunk, pause] {
            QByteArray buffer(chunk, Qt::Uninitialized);
            while (!m_stop) {
                pollfd ready{m_fd, POLLIN, 0};
                if (::poll(&ready, 1, 50) <= 0) continue;
                const ssize_t n = ::read(m_fd, buffer.data(), size_t(chunk));
                if (n <= 0 && !m_pty) break; // the writer closed
                if (n > 0) m_got.append(buffer.constData(), n);
                std::this_thread::sleep_for(pause);
            }
        });
    }
    // Reads everything that is there now.
    QByteArray readNow() {
        stopThread();
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        char buffer[65536];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            m_got.append(buffer, n);
        return got();
    }
    // What arrived, as the writer wrote it (a terminal sends CR LF for LF).
    QByteArray got() const {
        QByteArray out = m_got;
        if (m_pty) out.replace("\r\n", "\n");
        return out;
    }
    // No reader any more.
    void leave() {
        stopThread();
        if (m_pty) {
            m_pty->closeMaster();
        } else {
            ::close(m_fd);
        }
        m_fd = -1;
    }
    // Whether the writer's end is gone: all it wrote was read, then the end of the file.
    void waitForEnd() {
        if (m_thread.joinable()) m_thread.join();
    }

  private:
    void stopThread() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        m_stop = false;
    }

    QTemporaryDir m_dir;
    QString m_path;
    int m_fd = -1;
    int m_writeEnd = -1;
    std::unique_ptr<Pty> m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    QByteArray m_got;
};

// Writes the lines, each write timed: none may wait for the reader.
struct Writing {
    int written = 0;
    qint64 slowestMs = 0;
};
Writing writeLines(LineWriter& writer, int count) {
    Writing w;
    for (int n = 0; n < count; ++n) {
        QElapsedTimer took;
        took.start();
        const bool ok = writer.write(line(n));
        w.slowestMs = std::max(w.slowestMs, took.elapsed());
        if (!ok) break;
        ++w.written;
    }
    return w;
}
} // namespace

class TestLineWriter : public QObject {
    Q_OBJECT
  private slots:
    void aReaderThatStopsReading_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a terminal") << "terminal";
    }
    // A reader that took the first lines and then stops (an unscrolled less): the writes go on
    // without waiting, and once the reader has taken nothing for the stall time with the
    // backlog full, the writer gives up, telling it once; the reader has whole lines only.
    void aReaderThatStopsReading() {
        QFETCH(QString, kind);
        Reader reader(kind);
        LineWriter writer;
        writer.setStallTime(400ms);
        QStringList told;
        writer.setFailureHandler([&](const QString& reason) { told << reason; });
        QVERIFY2(writer.open(reader.path()), qPrintable(writer.errorString()));

        const Writing w = writeLines(writer, 3000); // 300 KiB: far more than the reader holds
        QCOMPARE(w.written, 3000);
        QVERIFY2(w.slowestMs < 100, qPrintable(QString::number(w.slowestMs)));
        QVERIFY(writer.backlog() >= LineWriter::kBacklogFull);
        QVERIFY(told.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(told, QStringList{texts::readerStalled()}, 5000);
        QVERIFY(!writer.write(line(3000)));
        // At most the rest of a line the reader has taken in part waits: should the reader read
        // on, it is finished, and then the writer lets go.
        QVERIFY(writer.backlog() < line(0).size());
        for (int i = 0; i < 100 && writer.isOpen(); ++i) {
            reader.readNow();
            QTest::qWait(20);
        }
        QVERIFY(!writer.isOpen());
        QCOMPARE(told.size(), 1);

        const QByteArray got = reader.readNow();
        QVERIFY(got.size() > 1000);
        QVERIFY2(lines(3000).startsWith(got), "the reader got lines other than those written");
        QVERIFY(got.endsWith('\n'));
    }

    // A reader that takes lines more slowly than they come, but keeps taking them, gets every
    // line, however long it takes between its reads; closing waits for it.
    void aSlowReaderLosesNothing() {
        Reader reader("fifo");
        LineWriter writer;
        writer.setStallTime(300ms); // longer than any pause of the reader
        QStringList told;
        writer.setFailureHandler([&](const QString& reason) { told << reason; });
        QVERIFY(writer.open(reader.path()));
        reader.readSlowly(8 * 1024, 25ms);
        const Writing w = writeLines(writer, 6000);
        QCOMPARE(w.written, 6000);
        QVERIFY2(w.slowestMs < 100, qPrintable(QString::number(w.slowestMs)));
        QVERIFY(writer.backlog() > LineWriter::kBacklogFull);
        QTest::qWait(1000);            // longer than the stall time: the backlog goes out meanwhile
        QVERIFY(writer.backlog() > 0); // closing takes the rest
        writer.close();
        reader.waitForEnd();
        QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
        QCOMPARE(reader.got().size(), lines(6000).size());
        QVERIFY(reader.got() == lines(6000));
    }

    // A reader that takes something now and then, but far less than comes, cannot make the
    // backlog grow without end.
    void aReaderFarBehindEndsTheWriter() {
        Reader reader("pipe");
        LineWriter writer;
        QStringList told;
        writer.setFailureHandler([&](const QString& reason) { told << reason; });
        QVERIFY(writer.open(reader.path()));
        reader.readSlowly(100, 10ms);
        const int count = int(LineWriter::kBacklogLimit / line(0).size()) + 1000;
        const Writing w = writeLines(writer, count);
        QVERIFY(w.written < count);
        QCOMPARE(told, QStringList{texts::readerTooSlow()});
        QCOMPARE(writer.backlog(), 0);
    }

    void finishing_data() {
        QTest::addColumn<bool>("reading");
        QTest::newRow("a slow reader") << true;
        QTest::newRow("a reader that stopped") << false;
    }
    // A writer that is to take no more lines lets go of its caller at once; what waits still
    // goes out from the event loop, and it closes once all is out, or once the reader has
    // taken nothing for the stall time.
    void finishing() {
        QFETCH(bool, reading);
        Reader reader("fifo");
        LineWriter writer;
        writer.setStallTime(300ms);
        QStringList told;
        writer.setFailureHandler([&](const QString& why) { told << why; });
        QVERIFY(writer.open(reader.path()));
        QCOMPARE(writeLines(writer, 1500).written, 1500);
        QVERIFY(writer.backlog() > 0);
        bool done = false;
        QElapsedTimer took;
        took.start();
        writer.finish([&] { done = true; });
        QVERIFY(took.elapsed() < 50);
        QVERIFY(!done);
        QVERIFY(!writer.write(line(1500))); // no more lines
        if (reading) reader.readSlowly(8 * 1024, 25ms);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(!writer.isOpen());
        if (reading) {
            reader.waitForEnd();
            QVERIFY(told.isEmpty());
            QVERIFY(reader.got() == lines(1500));
        } else {
            QCOMPARE(told, QStringList{texts::readerStalled()});
        }
    }

    void closing_data() {
        QTest::addColumn<bool>("readerGone");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the reader stopped") << false << texts::readerStalled();
        QTest::newRow("the reader is gone") << true << texts::systemReason(EPIPE);
    }
    // Closing with lines waiting for a reader that stopped or went: it waits only a moment,
    // and tells once that the rest is lost.
    void closing() {
        QFETCH(bool, readerGone);
        QFETCH(QString, reason);
        Reader reader("fifo");
        LineWriter writer;
        QStringList told;
        writer.setFailureHandler([&](const QString& why) { told << why; });
        QVERIFY(writer.open(reader.path()));
        QCOMPARE(writeLines(writer, 1000).written, 1000);
        QVERIFY(writer.backlog() > 0);
        if (readerGone) reader.leave();
        QElapsedTimer took;
        took.start();
        writer.close();
        QVERIFY(took.elapsed() < LineWriter::kClosePatience.count() + 500);
        QCOMPARE(told, QStringList{reason});
        QVERIFY(!writer.isOpen());
    }

    // The kernel's rule for links in a folder where anybody makes files (/tmp), kept whatever
    // the system is set to: another user's link there is not followed, the caller's own and
    // the folder owner's are.
    void linksInAStickyFolder_data() {
        QTest::addColumn<bool>("linkOfNobody");   // else the caller's
        QTest::addColumn<bool>("folderOfNobody"); // else the caller's
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("dangling");   // the file it leads to is not there
        QTest::addColumn<bool>("throughOwn"); // reached through a link of the caller's own
        QTest::addColumn<bool>("followed");
        QTest::newRow("another user's link") << true << false << true << false << false << false;
        QTest::newRow("another user's link to nothing")
            << true << false << true << true << false << false;
        QTest::newRow("another user's link, reached through the caller's")
            << true << false << true << false << true << false;
        QTest::newRow("the caller's own link") << false << false << true << false << false << true;
        QTest::newRow("the caller's own link to nothing")
            << false << false << true << true << false << true;
        QTest::newRow("the folder owner's link") << true << true << true << false << false << true;
        QTest::newRow("another user's link, no sticky bit")
            << true << false << false << false << false << true;
    }
    void linksInAStickyFolder() {
        QFETCH(bool, linkOfNobody);
        QFETCH(bool, folderOfNobody);
        QFETCH(bool, sticky);
        QFETCH(bool, dangling);
        QFETCH(bool, throughOwn);
        QFETCH(bool, followed);
        const StickyFolder folder;
        if (!folder.made()) QSKIP(StickyFolder::kCannotChown);
        const QString victim = folder.ownPath("victim.log");
        if (!dangling)
            QVERIFY(StickyFolder::makeFile(victim, "kept\n", StickyFolder::kNobody, 0640));
        if (folderOfNobody) QVERIFY(folder.giveTo(StickyFolder::kNobody));
        if (!sticky) QVERIFY(folder.dropStickyBit());
        QVERIFY(
            folder.link("link.log", victim, linkOfNobody ? StickyFolder::kNobody : ::geteuid()));
        QString path = folder.filePath("link.log");
        if (throughOwn) {
            QVERIFY(QFile::link(path, folder.ownPath("mine.log")));
            path = folder.ownPath("mine.log");
        }

        LineWriter writer;
        QCOMPARE(writer.open(path), followed);
        if (followed) {
            QVERIFY(writer.write("new\n"));
            writer.close();
            QCOMPARE(contents(victim), dangling ? QByteArray("new\n") : QByteArray("kept\nnew\n"));
            return;
        }
        QCOMPARE(writer.errorString(),
                 texts::foreignLink(folder.filePath("link.log"), "nobody", folder.path()));
        QCOMPARE(QFileInfo::exists(victim), !dangling); // nothing made where it leads
        if (!dangling) QCOMPARE(contents(victim), QByteArray("kept\n"));
    }

    // Where a path leads, links followed as the kernel follows them: ".." after a link goes up
    // from where the link leads.
    void whereAPathLeads_data() {
        QTest::addColumn<QString>("path"); // in a folder that holds sub/deeper/, and links
        QTest::addColumn<QString>("target");
        QTest::newRow("no link") << "sub/file"
                                 << "sub/file";
        QTest::newRow("a link on the way") << "toSub/file"
                                           << "sub/file";
        QTest::newRow("a link, then ..") << "toDeeper/../file"
                                         << "sub/file";
        QTest::newRow("a link to a link") << "toToSub/deeper/file"
                                          << "sub/deeper/file";
        QTest::newRow("an absolute link") << "absolute/file"
                                          << "sub/deeper/file";
        QTest::newRow("the last part a link") << "toFile"
                                              << "sub/file";
        QTest::newRow("a missing folder on the way") << "missing/toSub/file"
                                                     << "missing/toSub/file";
        QTest::newRow("a file on the way") << "sub/file/x"
                                           << "sub/file/x";
        QTest::newRow("a loop") << "loop/file"
                                << "";
    }
    void whereAPathLeads() {
        QFETCH(QString, path);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString top = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir(top).mkpath("sub/deeper"));
        QVERIFY(QFile(top + "/sub/file").open(QIODevice::WriteOnly));
        QVERIFY(QFile::link("sub", top + "/toSub"));
        QVERIFY(QFile::link("sub/deeper", top + "/toDeeper"));
        QVERIFY(QFile::link("toSub", top + "/toToSub"));
        QVERIFY(QFile::link(top + "/sub/deeper", top + "/absolute"));
        QVERIFY(QFile::link("toSub/file", top + "/toFile"));
        QVERIFY(QFile::link("loop", top + "/loop"));
        const WritablePath where = writablePath(top + '/' + path);
        if (target.isEmpty()) {
            QCOMPARE(where.refusal, texts::systemReason(ELOOP));
            return;
        }
        QVERIFY2(where.ok(), qPrintable(where.refusal));
        QCOMPARE(QFile::decodeName(where.target), top + '/' + target);
        QVERIFY(!where.systemLink);
    }

    // /dev/stdout and the like lead into /proc, whose links only the kernel can follow: a
    // writer writes through them.
    void aLinkOfTheKernel() {
        int ends[2] = {-1, -1};
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        const auto closeEnds = qScopeGuard([&] {
            ::close(ends[0]);
            ::close(ends[1]);
        });
        const QString path = QString("/dev/fd/%1").arg(ends[1]);
        QVERIFY(writablePath(path).systemLink);
        LineWriter writer;
        QVERIFY2(writer.open(path), qPrintable(writer.errorString()));
        QVERIFY(writer.write("through\n"));
        writer.close();
        char got[16] = {};
        QCOMPARE(::read(ends[0], got, sizeof got), ssize_t(8));
        QCOMPARE(QByteArray(got), QByteArray("through\n"));
    }
};

QTEST_GUILESS_MAIN(TestLineWriter)
#include "tst_linewriter.moc"
