#include "options.h"

#include "cli/commandline.h"

#include <QFile>

namespace {
CommandLine boxtestCommandLine() {
    return CommandLine(
        QStringLiteral("boxtest"),
        QStringLiteral(
            "Testprogramm für eine Messmittel-Schnittstellenbox an einer RS232-Schnittstelle.\n"
            "Test tool for a gauge multiplexer box on an RS232 port."));
}
} // namespace

Options Options::parse(const QByteArrayList& arguments) {
    CommandLine commandLine = boxtestCommandLine();
    Options options;
    if (!commandLine.parse(arguments)) {
        options.exit = true;
        options.exitCode = commandLine.exitCode();
        options.message = commandLine.message();
        return options;
    }
    options.ports = commandLine.ports();
    options.systemPorts = commandLine.systemPorts();
    options.logPath = commandLine.logPath();
    return options;
}

QString Options::logOpenFailed(const QString& path, const QString& reason) {
    return boxtestCommandLine().logOpenFailed(path, reason);
}

QString Options::logWriteFailed(const QString& path, const QString& reason) {
    return boxtestCommandLine().logWriteFailed(path, reason);
}

QString Options::recordingWriteFailed(const QString& path, const QString& reason) {
    return QStringLiteral("boxtest: the recording to \"%1\" (\"Mitschnitt in Datei\"): writing "
                          "failed, nothing more is recorded: %2\n")
        .arg(CommandLine::visibleBytes(QFile::encodeName(path)), reason);
}

QString Options::displayUnreachable(const QString& reason) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    return QStringLiteral("boxtest: the window cannot be shown, no display can be reached "
                          "(DISPLAY=%1, WAYLAND_DISPLAY=%2).\n"
                          "Start boxtest in a desktop session, or name its display in DISPLAY.\n"
                          "%3")
        .arg(display.isEmpty() ? QStringLiteral("(not set)") : display,
             wayland.isEmpty() ? QStringLiteral("(not set)") : wayland,
             reason.trimmed().isEmpty() ? QString()
                                        : QStringLiteral("Qt says: %1\n").arg(reason.trimmed()));
}
