// Where the programs look for their libraries: in folders that only their owners can write to,
// never in the folder they are started in.
#include "boxtest/version.h"
#include "tests/support/link/programrun.h"
#include "tests/support/link/runpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
const QString kMark = QStringLiteral("planted-library-loaded");
} // namespace

class TestRunPath : public QObject {
    Q_OBJECT
    QTemporaryDir m_folders; // for judging search paths: some everyone writes, some only we do

    QString folder(const QString& relative) const {
        return QString(relative).replace(QLatin1Char('@'), m_folders.path());
    }
    bool make(const QString& relative, mode_t mode) const {
        const QString path = m_folders.filePath(relative);
        return QDir().mkpath(path) && ::chmod(path.toLocal8Bit().constData(), mode) == 0;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_folders.isValid());
        QVERIFY(make("open", 0777));
        QVERIFY(make("open/bin", 0755));
        QVERIFY(make("own/bin", 0755));
        QVERIFY(make("shared", 01777)); // as /tmp
        QVERIFY(make("shared/mine", 0755));
    }

    // The programs as they are built, as the tests and a developer start them; and the planted
    // library, made with an empty entry in its search path, for the test to find.
    void builtProgramsSearchOnlyFoldersOfTheirOwners_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("the tool") << QStringLiteral(BOXTEST_PATH) << QStringList();
        QTest::newRow("the check") << QStringLiteral(BOXTEST_CHECK_PATH) << QStringList();
        QTest::newRow("the simulator") << QStringLiteral(BOXSIM_PATH) << QStringList();
        QTest::newRow("a test") << QCoreApplication::applicationFilePath() << QStringList();
        QTest::newRow("the planted library")
            << QStringLiteral(PLANTED_LIBRARY_PATH)
            << QStringList{PLANTED_LIBRARY_PATH ": an empty entry: the current folder"};
    }
    void builtProgramsSearchOnlyFoldersOfTheirOwners() {
        QFETCH(QString, program);
        QFETCH(QStringList, faults);
        QCOMPARE(runPathFaults(program), faults);
    }

    // What makes an entry of a search path a way in for another user, on folders made for it
    // (@ is their place).
    void searchPathEntriesAreJudged_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("origin"); // the program's folder
        QTest::addColumn<bool>("fault");
        QTest::newRow("empty: the current folder") << ""
                                                   << "@/own/bin" << true;
        QTest::newRow("relative") << "lib"
                                  << "@/own/bin" << true;
        QTest::newRow("beside a program in a folder everyone writes") << "$ORIGIN/../lib"
                                                                      << "@/open/bin" << true;
        QTest::newRow("beside a program in its owner's folder") << "$ORIGIN/../lib"
                                                                << "@/own/bin" << false;
        QTest::newRow("the system's libraries") << "/usr/lib"
                                                << "@/own/bin" << false;
        QTest::newRow("a folder everyone writes") << "@/open"
                                                  << "@/own/bin" << true;
        QTest::newRow("below a folder everyone writes") << "@/open/bin"
                                                        << "@/own/bin" << true;
        QTest::newRow("a shared folder such as /tmp") << "@/shared"
                                                      << "@/own/bin" << true;
        QTest::newRow("not yet made in a shared folder") << "@/shared/lib"
                                                         << "@/own/bin" << true;
        QTest::newRow("our own in a shared folder") << "@/shared/mine"
                                                    << "@/own/bin" << false;
        QTest::newRow("not yet made in our own") << "@/own/lib"
                                                 << "@/own/bin" << false;
    }
    void searchPathEntriesAreJudged() {
        QFETCH(QString, entry);
        QFETCH(QString, origin);
        QFETCH(bool, fault);
        const QString why = runPathFault(folder(entry), folder(origin));
        QVERIFY2(why.isEmpty() != fault, qPrintable(why.isEmpty() ? "passed" : why));
    }

    // A library under the name of one a program needs, left in the folder the program is
    // started in, is not loaded: the loader does not even look there. The last row shows that
    // the test sees it when it does: an empty entry in the loader's search path.
    void aLibraryInTheCurrentFolderIsNotLoaded_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("emptyEntry");
        QTest::addColumn<bool>("reached");
        QTest::newRow("the check") << QStringLiteral(BOXTEST_CHECK_PATH) << false << false;
        QTest::newRow("the tool") << QStringLiteral(BOXTEST_PATH) << false << false;
        QTest::newRow("the check, with an empty entry in LD_LIBRARY_PATH")
            << QStringLiteral(BOXTEST_CHECK_PATH) << true << true;
    }
    void aLibraryInTheCurrentFolderIsNotLoaded() {
        QFETCH(QString, program);
        QFETCH(bool, emptyEntry);
        QFETCH(bool, reached);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        QVERIFY(
            QFile::copy(QStringLiteral(PLANTED_LIBRARY_PATH), here.filePath("libQt6Core.so.6")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_DEBUG", "libs"); // the loader names every file it tries
        if (emptyEntry)
            environment.insert("LD_LIBRARY_PATH", ":");
        else
            environment.remove("LD_LIBRARY_PATH");
        const ProgramRun r = runProgram(program, {"--version"}, environment, 30000, here.path());
        QVERIFY(r.finished);

        static const QRegularExpression trying(QStringLiteral("trying file=(.*)$"),
                                               QRegularExpression::MultilineOption);
        QStringList tried;
        auto matches = trying.globalMatch(r.err);
        while (matches.hasNext())
            tried << matches.next().captured(1);
        QVERIFY2(!tried.isEmpty(), "the loader told nothing");
        QStringList triedHere;
        for (const QString& file : std::as_const(tried))
            if (!file.startsWith('/') || file.startsWith(here.path() + '/')) triedHere << file;
        const bool loaded = QFile::exists(here.filePath(kMark));
        const bool ranAsItself =
            r.exitCode == 0 &&
            r.out == QFileInfo(program).fileName() + " " + QStringLiteral(BOXTEST_VERSION) + "\n";
        QVERIFY2(!triedHere.isEmpty() == reached, qPrintable(triedHere.join(' ')));
        QCOMPARE(loaded || !ranAsItself, reached);
    }
};

QTEST_GUILESS_MAIN(TestRunPath)
#include "tst_runpath.moc"
