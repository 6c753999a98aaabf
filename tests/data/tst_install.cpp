// Installing: `cmake --install` into a scratch root, as a package build does, and what a
// desktop, a software centre and a user find there afterwards.
#include "boxtest/version.h"
#include "tests/support/link/netservers.h"
#include "tests/support/link/programrun.h"
#include "tests/support/link/runpath.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kId = QStringLiteral("example.zelk.boxtest");
const QList<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of a key of the desktop entry's main group.
QString desktopValue(const QString& entry, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(entry).captured(1).trimmed();
}
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;

    // A path under the installed prefix.
    QString installed(const QString& relative) const { return m_root.path() + "/usr/" + relative; }

  private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), m_root.path());
        const ProgramRun r =
            runProgram(QStringLiteral(CMAKE_COMMAND),
                       {"--install", QStringLiteral(BUILD_DIR), "--prefix", "/usr"}, environment);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.out + r.err));
    }

    // Exactly what belongs to the application, nothing of the build's libraries, tests or tools.
    void installsTheApplicationsFilesOnly() {
        QStringList expected = {
            "usr/bin/boxtest",
            "usr/bin/boxtest-check",
            "usr/bin/boxtest-sim",
            "usr/share/applications/" + kId + ".desktop",
            "usr/share/metainfo/" + kId + ".metainfo.xml",
            "usr/share/icons/hicolor/scalable/apps/" + kId + ".svg",
            "usr/share/man/man1/boxtest.1.gz",
            "usr/share/man/man1/boxtest-check.1.gz",
            "usr/share/man/man1/boxtest-sim.1.gz",
            "usr/share/doc/boxtest/copyright",
            "usr/share/doc/boxtest/changelog.gz",
        };
        for (const int size : kIconSizes)
            expected
                << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId);
        QStringList found;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next().mid(m_root.path().size() + 1);
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
        for (const QString& program : QStringList{"boxtest", "boxtest-check", "boxtest-sim"})
            QVERIFY2(QFileInfo(installed("bin/") + program).isExecutable(), qPrintable(program));
    }

    // The installed programs reach a port behind the network: a refused connection is a port
    // that is not there.
    void installedProgramsReachTheNetwork() {
        const QString refused = QStringLiteral("socket://127.0.0.1:%1").arg(closedPort());
        const ProgramRun r = runProgram(installed("bin/boxtest-check"),
                                        {"--port", refused, "--no-system-ports", "--com", "1"});
        // 3: the port is not there, so nothing was tested
        QVERIFY2(r.finished && r.exitCode == 3, qPrintable(r.err));
        QVERIFY2(r.err.contains("ComPort 1 ist nicht vorhanden!"), qPrintable(r.err));
    }

    // Installed, the programs search for their libraries only where the system keeps them, or
    // in folders no other user can write to.
    void installedProgramsSearchOnlyFoldersOfTheirOwners_data() {
        installedProgramsTellTheVersion_data();
    }
    void installedProgramsSearchOnlyFoldersOfTheirOwners() {
        QFETCH(QString, program);
        const QStringList faults = runPathFaults(installed("bin/") + program);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void installedProgramsTellTheVersion_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("the tool") << "boxtest";
        QTest::newRow("the check without a window") << "boxtest-check";
        QTest::newRow("the simulator") << "boxtest-sim";
    }
    void installedProgramsTellTheVersion() {
        QFETCH(QString, program);
        const ProgramRun r = runProgram(installed("bin/") + program, {"--version"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, program + " " + QStringLiteral(BOXTEST_VERSION) + "\n");
    }

    // The man page of each program names every option its --help names, and the version.
    void manPagesDocumentEveryOption_data() { installedProgramsTellTheVersion_data(); }
    void manPagesDocumentEveryOption() {
        QFETCH(QString, program);
        const ProgramRun help = runProgram(installed("bin/") + program, {"--help"});
        QVERIFY2(help.finished && help.exitCode == 0, qPrintable(help.err));
        const ProgramRun page = runProgram(
            QStringLiteral("gzip"), {"-dc", installed("share/man/man1/") + program + ".1.gz"});
        QVERIFY2(page.finished && page.exitCode == 0, qPrintable(page.err));
        QVERIFY(page.out.startsWith(".TH " + program.toUpper() + " 1 "));
        QVERIFY(page.out.contains("boxtest " BOXTEST_VERSION));
        QStringList options;
        auto matches = QRegularExpression(QStringLiteral("--[a-z][a-z-]*")).globalMatch(help.out);
        while (matches.hasNext())
            options << matches.next().captured();
        options.removeDuplicates();
        QVERIFY2(options.size() >= 3, qPrintable(help.out));
        for (const QString& option : std::as_const(options)) {
            QString roff = option; // roff writes a minus sign as \-
            roff.replace('-', QLatin1String("\\-"));
            QVERIFY2(page.out.contains(roff), qPrintable(program + ": " + option));
        }
    }

    void desktopEntryIsValid() {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian: desktop-file-utils)");
        const ProgramRun r =
            runProgram(validator, {installed("share/applications/" + kId + ".desktop")});
        QVERIFY2(r.finished && r.exitCode == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));
    }

    // The menu starts an installed program and shows an icon the theme has at every size.
    void desktopEntryStartsTheToolWithItsIcon() {
        const QString entry = readText(installed("share/applications/" + kId + ".desktop"));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        const QString program = desktopValue(entry, "Exec").section(' ', 0, 0);
        QCOMPARE(program, QStringLiteral("boxtest"));
        QCOMPARE(desktopValue(entry, "Icon"), kId);
        for (const int size : kIconSizes) {
            const QString icon = installed(
                QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId));
            QImageReader reader(icon);
            QVERIFY2(reader.canRead(), qPrintable(icon));
            QCOMPARE(reader.size(), QSize(size, size));
        }
        const QString svg =
            readText(installed("share/icons/hicolor/scalable/apps/" + kId + ".svg"));
        QVERIFY(svg.contains("<svg") && svg.contains("viewBox=\"0 0 256 256\""));
    }

    void metainfoIsValid() {
        const QString validator = QStandardPaths::findExecutable("appstreamcli");
        if (validator.isEmpty()) QSKIP("appstreamcli is not installed (Debian: appstream)");
        const ProgramRun r =
            runProgram(validator, {"validate", "--no-net", "--pedantic",
                                   installed("share/metainfo/" + kId + ".metainfo.xml")});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.out + r.err));
    }

    // What the metainfo refers to is there: the desktop entry, the programs, the pictures of
    // the README it shows as screenshots.
    void metainfoPointsAtWhatIsThere() {
        const QString info = readText(installed("share/metainfo/" + kId + ".metainfo.xml"));
        QVERIFY(info.contains("<id>" + kId + "</id>"));
        QVERIFY(info.contains("<launchable type=\"desktop-id\">" + kId + ".desktop</launchable>"));
        auto binaries =
            QRegularExpression(QStringLiteral("<binary>([^<]*)</binary>")).globalMatch(info);
        QStringList provided;
        while (binaries.hasNext())
            provided << binaries.next().captured(1);
        provided.sort();
        QCOMPARE(provided, QDir(installed("bin")).entryList(QDir::Files, QDir::Name));
        auto images =
            QRegularExpression(QStringLiteral("<image>[^<]*/([^</]+)</image>")).globalMatch(info);
        int pictures = 0;
        while (images.hasNext()) {
            const QString name = images.next().captured(1);
            QVERIFY2(QFileInfo::exists(QStringLiteral(SOURCE_DIR "/docs/") + name),
                     qPrintable(name));
            ++pictures;
        }
        QVERIFY(pictures > 0);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
