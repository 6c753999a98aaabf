// Saving a file whole or not at all, on a real full file system: a small tmpfs that the test
// mounts, filled up before each save.
#include "app/filesave.h"
#include "tests/support/link/ptypair.h"
#include "tests/support/link/smalldisk.h"
#include "texts/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

const QByteArray kOriginal = "ORIGINAL CONTENT\n";
const QByteArray kLarge(48 * 1024, 'x'); // more than the small disk has left
} // namespace

class TestFileSave : public QObject {
    Q_OBJECT
  private slots:
    void savesWholeAndKeepsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.txt");
        QCOMPARE(saveWhole(path, "first\n"), QString());
        QCOMPARE(contents(path), QByteArray("first\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // Through a link: the link stays, the file it leads to gets the text.
        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(path, link));
        QCOMPARE(saveWhole(link, "second\n"), QString());
        QCOMPARE(contents(path), QByteArray("second\n"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"keep.txt", "link.txt"}));
    }

    // A named pipe or a device is never replaced by a file.
    void onlyARegularFileIsReplaced() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.txt");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Pty pty; // its path is a link to the terminal
        for (const QString& path : {fifo, pty.slavePath()}) {
            const QString reason = saveWhole(path, "text\n");
            QVERIFY2(reason.contains("keine gewöhnliche Datei"), qPrintable(reason));
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QVERIFY(QFileInfo(pty.slavePath()).isSymLink());
        QCOMPARE(pty.readAvailable(), QByteArray());
    }

    void aFullDisk_data() {
        QTest::addColumn<bool>("existing"); // a file of that name is there
        QTest::addColumn<bool>("noNames");  // no new file can be made in the folder
        QTest::newRow("a new file") << false << false;
        QTest::newRow("an existing file") << true << false;
        QTest::newRow("an existing file, written in place") << true << true;
    }
    void aFullDisk() {
        QFETCH(bool, existing);
        QFETCH(bool, noNames);
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP("cannot mount a small file system here (needs root or user "
                  "namespaces)");
        const QString path = disk.filePath("keep.txt");
        if (existing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kOriginal);
        }
        if (noNames) disk.fillNames();
        disk.fillBlocks();

        const QString reason = saveWhole(path, kLarge);
        QCOMPARE(reason, texts::systemReason(ENOSPC));
        QCOMPARE(disk.names(), existing ? QStringList{"keep.txt"} : QStringList());
        if (existing) QCOMPARE(contents(path), kOriginal);
    }

    // Where the folder takes no new file, the file itself is rewritten, whole.
    void writtenInPlaceWhereThereIsRoom() {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP("cannot mount a small file system here (needs root or user "
                  "namespaces)");
        const QString path = disk.filePath("keep.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOriginal);
        file.close();
        disk.fillNames();
        QCOMPARE(saveWhole(path, "new\n"), QString());
        QCOMPARE(contents(path), QByteArray("new\n"));
        QCOMPARE(disk.names(), QStringList{"keep.txt"});
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (const int exitCode = SmallDisk::runAsRootToItself(argc, argv); exitCode >= 0)
        return exitCode;
    TestFileSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filesave.moc"
