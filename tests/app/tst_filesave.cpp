// Saving a file whole or not at all, on a real full file system: a small tmpfs that the test
// mounts, filled up before each save.
#include "app/filesave.h"
#include "tests/support/link/fakes.h"
#include "tests/support/link/ptypair.h"
#include "tests/support/link/smalldisk.h"
#include "tests/support/link/stickyfolder.h"
#include "texts/texts.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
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
        QVERIFY(saveWhole(path, "first\n").saved);
        QCOMPARE(contents(path), QByteArray("first\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // Through a link: the link stays, the file it leads to gets the text.
        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(path, link));
        QVERIFY(saveWhole(link, "second\n").saved);
        QCOMPARE(contents(path), QByteArray("second\n"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"keep.txt", "link.txt"}));
    }

    // Another user's link in a folder where anybody makes files is not followed, and the
    // window tells why; the caller's own is, and the file it leads to keeps its owner and
    // permissions.
    void linksInAStickyFolder_data() {
        QTest::addColumn<bool>("linkOfNobody"); // else the caller's
        QTest::addColumn<bool>("dangling");     // the file it leads to is not there
        QTest::newRow("another user's link") << true << false;
        QTest::newRow("another user's link to nothing") << true << true;
        QTest::newRow("the caller's own link") << false << false;
    }
    void linksInAStickyFolder() {
        QFETCH(bool, linkOfNobody);
        QFETCH(bool, dangling);
        const StickyFolder folder;
        if (!folder.made()) QSKIP(StickyFolder::kCannotChown);
        const QString victim = folder.ownPath("victim.txt");
        if (!dangling)
            QVERIFY(StickyFolder::makeFile(victim, kOriginal, StickyFolder::kNobody, 0640));
        QVERIFY(
            folder.link("link.txt", victim, linkOfNobody ? StickyFolder::kNobody : ::geteuid()));
        const QString link = folder.filePath("link.txt");

        FakeMessageBoxes messages;
        const bool saved = saveAsking(
            messages, link, [] { return QByteArray("new\n"); }, texts::saveFailed);
        QCOMPARE(saved, !linkOfNobody);
        QVERIFY(QFileInfo(link).isSymLink());
        if (linkOfNobody) {
            QCOMPARE(messages.texts(),
                     QStringList{
                         texts::saveFailed(link, texts::foreignLink(link, "nobody", folder.path()))
                             .text});
            QCOMPARE(QFileInfo::exists(victim), !dangling);
            if (!dangling) QCOMPARE(contents(victim), kOriginal);
            return;
        }
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(contents(victim), QByteArray("new\n"));
        const struct stat st = statOf(victim);
        QCOMPARE(st.st_uid, StickyFolder::kNobody);
        QCOMPARE(st.st_gid, StickyFolder::kNobody);
        QCOMPARE(st.st_mode & 07777, 0640u);
    }

    // A file of another user that a new file in its place would not belong to (the caller may
    // not give files away): replaced only in place, once the user agrees, so that it stays
    // theirs. Run as user nobody, in a child process, against a file of root's.
    void anotherUsersFileIsOnlyOverwrittenInPlace() {
        if (::geteuid() != 0) QSKIP(StickyFolder::kCannotChown);
        const StickyFolder folder;
        if (!folder.made()) QSKIP(StickyFolder::kCannotChown);
        QVERIFY(folder.dropStickyBit()); // a folder shared by all, whose files anybody replaces
        const QString path = folder.filePath("shared.txt");
        QVERIFY(StickyFolder::makeFile(path, kOriginal, 0, 0666));
        int answer[2] = {-1, -1};
        QCOMPARE(::pipe(answer), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(answer[0]);
            if (::setgid(StickyFolder::kNobody) != 0 || ::setuid(StickyFolder::kNobody) != 0)
                ::_exit(2);
            FakeMessageBoxes messages;
            messages.answers = {MessageBoxes::Yes};
            const bool saved = saveAsking(
                messages, path, [] { return QByteArray("new\n"); }, texts::saveFailed);
            const QByteArray told = messages.texts().join('|').toUtf8();
            const bool ok =
                ::write(answer[1], told.constData(), size_t(told.size())) == ssize_t(told.size());
            ::_exit(saved && ok ? 0 : 1);
        }
        ::close(answer[1]);
        QByteArray told;
        char buffer[4096];
        for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, n);
        ::close(answer[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(QString::fromUtf8(told),
                 texts::overwriteInPlace(path, texts::ownerNotKept("root", "root")).text);
        QCOMPARE(contents(path), QByteArray("new\n"));
        const struct stat st = statOf(path);
        QCOMPARE(st.st_uid, 0u);
        QCOMPARE(st.st_mode & 07777, 0666u);
    }

    // A named pipe or a device is never replaced by a file.
    void onlyARegularFileIsReplaced() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.txt");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Pty pty; // its path is a link to the terminal
        for (const QString& path : {fifo, pty.slavePath()}) {
            const SaveResult result = saveWhole(path, "text\n");
            QVERIFY(!result.saved && !result.onlyInPlace);
            QVERIFY2(result.reason.contains("keine gewöhnliche Datei"), qPrintable(result.reason));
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

        const SaveResult result = saveWhole(path, kLarge);
        QVERIFY(!result.saved && !result.onlyInPlace); // no room in place either
        QCOMPARE(result.reason, texts::systemReason(ENOSPC));
        QCOMPARE(disk.names(), existing ? QStringList{"keep.txt"} : QStringList());
        if (existing) QCOMPARE(contents(path), kOriginal);
    }

    // Where the folder takes no new file, the file could only be overwritten in place, which a
    // crash in the middle would leave half new, half old: it is left alone until the user
    // agrees, then rewritten whole.
    void onlyInPlaceWhereTheFolderTakesNoFile() {
        SmallDisk disk;
        if (!disk.mounted()) QSKIP(SmallDisk::kCannotMount);
        const QString path = disk.filePath("keep.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOriginal);
        file.close();
        disk.fillNames();
        const SaveResult asked = saveWhole(path, "new\n");
        QVERIFY(!asked.saved);
        QVERIFY(asked.onlyInPlace);
        QCOMPARE(contents(path), kOriginal);
        QVERIFY(saveWhole(path, "new\n", true).saved);
        QCOMPARE(contents(path), QByteArray("new\n"));
        QCOMPARE(disk.names(), QStringList{"keep.txt"});
    }

    // What a killed save left beside a file goes at the next save into that folder: only the
    // user's own temporaries of this program that no running save writes, never what a link
    // leads to.
    void aKilledSavesTemporaryGoesAtTheNextSave() {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("kept.txt");
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        const auto make = [&](const QString& name) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("half") == 4;
        };
        QVERIFY(make(".keep.txt.boxtest-Stale1"));
        QVERIFY(make(".other.log.boxtest-Stale2"));
        QVERIFY(make(".keep.txt.boxtest-InUse1"));
        QVERIFY(make(".keep.txt.AbC123")); // another program's, rsync's say
        QVERIFY(make(".keep.txt.boxtest-Short"));
        QVERIFY(make("..boxtest-NoNam1"));             // no name before the tag
        QVERIFY(make(".keep.txt.boxtest-Stale1.bak")); // the tag not at the end
        QVERIFY(make(".keep.txt.boxtest-Stal?1"));     // not a letter or digit
        QVERIFY(QFile::link(target, dir.filePath(".link.boxtest-Link12")));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(".pipe.boxtest-Pipe12")).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir(".dir.boxtest-Dir123"));
        QStringList kept{".keep.txt.boxtest-InUse1", ".keep.txt.AbC123",
                         ".keep.txt.boxtest-Short",  ".link.boxtest-Link12",
                         ".pipe.boxtest-Pipe12",     ".dir.boxtest-Dir123",
                         "..boxtest-NoNam1",         ".keep.txt.boxtest-Stale1.bak",
                         ".keep.txt.boxtest-Stal?1"};
        if (::geteuid() == 0) { // another user's
            QVERIFY(make(".nobody.boxtest-Nobod1"));
            QCOMPARE(::chown(QFile::encodeName(dir.filePath(".nobody.boxtest-Nobod1")).constData(),
                             65534, 65534),
                     0);
            kept << ".nobody.boxtest-Nobod1";
        }
        // A save that runs in another program holds its temporary locked.
        const int writing =
            ::open(QFile::encodeName(dir.filePath(".keep.txt.boxtest-InUse1")).constData(),
                   O_RDONLY | O_CLOEXEC);
        QCOMPARE(::flock(writing, LOCK_EX), 0);
        const auto unlock = qScopeGuard([&] { ::close(writing); });

        QVERIFY(saveWhole(dir.filePath("keep.txt"), "new\n").saved);
        kept << "keep.txt";
        kept.sort();
        QStringList names =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        names.sort();
        QCOMPARE(names, kept);
        QVERIFY(QFileInfo::exists(target));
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
