#include "app/clipboard.h"
#include "app/closeontermination.h"
#include "app/filedialogs.h"
#include "app/filesave.h"
#include "app/fonts.h"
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
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Qt ends the program with abort(), and a core dump, when it cannot reach the display. While
// the application is made such an end is a plain message instead, and exit code 1. Qt's own
// last words then ("… failed to start … Reinstalling the application may fix this problem")
// send the user the wrong way: what it warned of before (that it could not connect to the
// display) is the reason given. Those warnings are held while the application is made and
// passed on once it stands. A message handler is a plain function: its state is kept here.
QtMessageHandler g_passOn = nullptr;
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> g_held;
constexpr qsizetype kMostHeld = 32;

void noDisplayIsAPlainError(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type != QtFatalMsg) {
        if (g_held.size() < kMostHeld) g_held.append({type, QByteArray(context.category), message});
        return;
    }
    // The platform's own words ("could not connect to display") before the loader's ("Could
    // not load the Qt platform plugin … even though it was found"), which are only the reason
    // where there are no others.
    QStringList platform, loader;
    for (const HeldMessage& held : std::as_const(g_held)) {
        if (held.type == QtDebugMsg || held.type == QtInfoMsg) continue;
        (held.category == "qt.qpa.plugin" ? loader : platform) << held.text.trimmed();
    }
    QTextStream(stderr) << Options::displayUnreachable(
        (platform.isEmpty() ? loader : platform).join(QStringLiteral("; ")));
    std::fflush(stderr);
    std::_Exit(1);
}

// The application stands: what was held goes where messages go.
void passOnHeldMessages() {
    qInstallMessageHandler(g_passOn);
    for (const HeldMessage& held : std::as_const(g_held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        if (g_passOn) g_passOn(held.type, context, held.text);
    }
    g_held.clear();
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
    passOnHeldMessages();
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
    // The first question about fonts waits for the font configuration the second thread
    // reads: asked sooner, it would read it again beside it (the library keeps one of the two).
    fonts.finish();
    fonts::useTheWindowsFamilyEverywhere();
    Form1 window({port, port.directory(), messages, shell, clock, clipboard, fileDialogs});
    messages.setParent(&window);
    fileDialogs.setParent(&window);
    shell.setOwner(&window);
    if (log) window.recording().adopt(std::move(log), options.logPath);
    shell.setPorts(ports, port.openRecord(), port.kinds());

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
