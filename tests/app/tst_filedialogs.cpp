// The program keeps no settings: what its file dialogs remember lives only as long as they do.
#include "app/filedialogs.h"
#include "app/fonts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <unistd.h>

namespace {
// Answers the next modal file dialog as soon as it shows.
void answerNextDialog(std::function<void(QFileDialog*)> answer) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->deleteLater();
        answer(dialog);
    });
    timer->start(10);
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT
  private slots:
    // The program keeps no settings. Qt's file dialog writes its state to the user's
    // QtProject.conf as it closes; the program's dialogs keep it in a folder of their own, gone
    // with them. This test runs with a home of its own (main below).
    void fileDialogKeepsNothing() {
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QVERIFY(config.startsWith(QDir::tempPath()));
        // Qt's own dialog writes there: what this test looks for is what a dialog leaves.
        {
            QFileDialog plain;
            answerNextDialog([](QFileDialog* d) { d->reject(); });
            plain.exec();
        }
        QCOMPARE(filesUnder(config), QStringList{config + "/QtProject.conf"});
        QVERIFY(QFile::remove(config + "/QtProject.conf"));

        QTemporaryDir work;
        const QString chosen = work.filePath("Empfangspuffer.txt");
        const QString users = QSettings(QSettings::UserScope, "QtProject").fileName();
        QCOMPARE(users, config + "/QtProject.conf");
        QString during;
        {
            QtFileDialogs dialogs;
            // no folder, no file, before the first dialog
            QCOMPARE(QSettings(QSettings::UserScope, "QtProject").fileName(), users);
            for (int i = 0; i < 2; ++i) { // one accepted, one cancelled
                answerNextDialog([&](QFileDialog* d) {
                    if (i == 1) return d->reject();
                    QMetaObject::invokeMethod(d, "accept");
                });
                const QString name =
                    dialogs.saveFileName("Speichern unter", chosen, "Text (*.txt)");
                QCOMPARE(name, i == 0 ? chosen : QString());
            }
            // the dialog's state, for this run only
            during = QSettings(QSettings::UserScope, "QtProject").fileName();
            QVERIFY2(!during.startsWith(config) && QFile::exists(during), qPrintable(during));
            // in use: no other program's start takes it away
            QtFileDialogs::removeStaleFolders();
            QVERIFY(QFile::exists(during));
        }
        QCOMPARE(filesUnder(config), QStringList());
        QVERIFY2(!QFileInfo::exists(QFileInfo(during).path()), qPrintable(during));
        // and the user's settings are where they were
        QCOMPARE(QSettings(QSettings::UserScope, "QtProject").fileName(), users);
    }

    // A German program lists sizes and dates in German whatever the system's locale (tests
    // run in C), and in the family of the window's own font.
    void theListingSpeaksGermanInTheWindowsFont() {
        fonts::useTheWindowsFamilyEverywhere();
        QTemporaryDir work;
        const QString path = work.filePath("ein-langer-name-fuer-einen-mitschnitt.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("abc");
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(10, 0)),
                                     QFileDevice::FileModificationTime));
        }
        QtFileDialogs dialogs;
        QString size, date, family;
        answerNextDialog([&](QFileDialog* d) {
            family = QFontInfo(d->font()).family();
            auto* list = d->findChild<QTreeView*>("treeView");
            QVERIFY(list);
            // the listing is filled from a thread of its own
            QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) == 1);
            const QModelIndex row = list->model()->index(0, 0, list->rootIndex());
            QTRY_VERIFY(!row.siblingAtColumn(3).data().toString().isEmpty());
            size = row.siblingAtColumn(1).data().toString();
            date = row.siblingAtColumn(3).data().toString();
            d->reject();
        });
        dialogs.saveFileName("Speichern unter", path, "Text (*.txt)");
        QCOMPARE(size, "3 Bytes");
        QCOMPARE(date, "05.03.26 10:00");
        QCOMPARE(family, QFontInfo(fonts::named(fonts::kSansSerif, 9)).family());
    }

    // A program killed while its dialogs had their folder leaves it behind; the next start
    // removes it, with whatever is in it, but nothing a link in it leads to, and nothing that
    // is not the user's own folder of this program.
    void aKilledProgramsFolderGoesAtTheNextStart() {
        QTemporaryDir temporary; // the temporary folder
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("kept.conf");
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        QDir tmp(temporary.path());
        QVERIFY(tmp.mkpath("boxtest-Stale1/sub"));
        QVERIFY(QFile(tmp.filePath("boxtest-Stale1/QtProject.conf")).open(QIODevice::WriteOnly));
        QVERIFY(QFile(tmp.filePath("boxtest-Stale1/sub/x")).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(target, tmp.filePath("boxtest-Stale1/link.conf")));
        QVERIFY(QFile::link(elsewhere.path(), tmp.filePath("boxtest-Stale1/sub/folder")));
        QVERIFY(QFile::link(elsewhere.path(), tmp.filePath("boxtest-Link12")));
        QVERIFY(tmp.mkdir("boxtest-toolong7"));
        QVERIFY(tmp.mkdir("other-Abc123"));
        QVERIFY(QFile(tmp.filePath("boxtest-File12")).open(QIODevice::WriteOnly));
        QStringList kept{"boxtest-Link12", "boxtest-toolong7", "other-Abc123", "boxtest-File12"};
        if (::geteuid() == 0) { // another user's
            QVERIFY(tmp.mkdir("boxtest-Nobod1"));
            QCOMPARE(::chown(QFile::encodeName(tmp.filePath("boxtest-Nobod1")).constData(), 65534,
                             65534),
                     0);
            kept << "boxtest-Nobod1";
        }
        QtFileDialogs::removeStaleFolders(temporary.path());
        QStringList names = tmp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        names.sort();
        kept.sort();
        QCOMPARE(names, kept);
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"kept.conf"});
    }
};

// A home of the test's own, set before Qt reads where the user's settings are: what a dialog
// keeps shows there, and the user's own stays untouched.
int main(int argc, char* argv[]) {
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QApplication app(argc, argv);
    TestFileDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filedialogs.moc"
