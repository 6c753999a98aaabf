#include "app/clipboard.h"
#include "app/closeontermination.h"
#include "app/filedialogs.h"
#include "app/filesave.h"
#include "app/fontwarmup.h"
#include "app/form1.h"
#include "app/qtmessageboxes.h"
#include "app/recording.h"
#include "app/shell.h"
#include "cli/options.h"
#include "cli/startup.h"
#include "cli/terminationsignals.h"
#include "link/anycomport.h"
#include "link/clock.h"
#include "link/portmap.h"
#include "link/trafficlog.h"
#include "texts/texts.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Qt ends the program with abort(), and a core dump, when it cannot reach the display. While
// the application is made such an end is a plain message instead, and exit code 1. A message
// handler is a plain function: what it passes the other messages on to has to be kept here.
QtMessageHandler g_passOn = nullptr;

void noDisplayIsAPlainError(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type != QtFatalMsg) {
        if (g_passOn) g_passOn(type, context, message);
        return;
    }
    QTextStream(stderr) << Options::displayUnreachable(message);
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

int main(int argc, char* argv[]) {
    // Before anything else: a termination signal from now on ends the program in order.
    TerminationSignals::install();
    // Options first: --help needs no display, and a path that cannot be opened is refused
    // before any window.
    Startup<Options> start = Startup<Options>::read(argc, argv);
    if (start.exitCode) return *start.exitCode;
    const Options& options = start.options;
    std::unique_ptr<TrafficLog> log = std::move(start.log);

    FontWarmUp fonts;
    g_passOn = qInstallMessageHandler(noDisplayIsAPlainError);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_passOn);
    QApplication::setApplicationName(QStringLiteral("boxtest"));
    // Ties the window to the installed desktop entry: its name and icon in the desktop's panels.
    QApplication::setDesktopFileName(QStringLiteral("example.zelk.boxtest"));
    installQtGerman(app);
    // What an earlier run that was killed left: the file dialogs' folder, and a save's
    // temporary in the folder saving begins in.
    QtFileDialogs::removeStaleFolders();
    removeStaleTemporaries(QDir::homePath());

    const PortMap ports(options.ports, options.systemPorts);
    AnyComPort port(ports);
    QtMessageBoxes messages;
    SystemShell shell;
    SteadyClock clock;
    SystemClipboard clipboard;
    QtFileDialogs fileDialogs;
    fonts.finish();
    Form1 window({port, messages, shell, clock, clipboard, fileDialogs});
    messages.setParent(&window);
    fileDialogs.setParent(&window);
    shell.setOwner(&window);
    if (log) window.recording().adopt(std::move(log), options.logPath);
    shell.setPorts(ports, port.openRecord());

    // Ended from outside (the session ends, Ctrl+C): as when the window is closed, also from
    // inside a wait or while a message box is open.
    TerminationSignals termination;
    closeOnTermination(termination, window);

    // Messages of the first probing come before the window is shown.
    window.Form_Load();
    // Ended while it started: a closing that came before the event loop does not hold it.
    if (TerminationSignals::requested()) {
        window.close();
        return 0;
    }
    window.centreOnScreen();
    window.show();
    const int result = QApplication::exec();
    return result;
}
