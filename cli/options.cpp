#include "options.h"

#include "cli/commandline.h"
#include "texts/clitexts.h"

#include <QFile>

namespace {
CommandLine boxtestCommandLine() {
    return CommandLine(QStringLiteral("boxtest"), texts::cli::boxtestDescription());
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
    return texts::cli::recordingWriteFailed(CommandLine::visibleBytes(QFile::encodeName(path)),
                                            reason);
}

QString Options::displayUnreachable(const QString& reason) {
    return texts::cli::displayUnreachable(
        qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"), reason.trimmed());
}
