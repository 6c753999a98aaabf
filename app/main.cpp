#include "app/form1.h"
#include "app/options.h"
#include "app/qtmessageboxes.h"
#include "app/shell.h"
#include "link/clock.h"
#include "link/portmap.h"
#include "link/qtcomport.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    // Options first: --help needs no display, and a path that cannot be opened is refused
    // before any window.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const Options options = Options::parse(arguments);
    if (options.exit) {
        QTextStream(options.exitCode ? stderr : stdout) << options.message;
        return options.exitCode;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("boxtest"));
    // Ties the window to the installed desktop entry: its name and icon in the desktop's panels.
    QApplication::setDesktopFileName(QStringLiteral("example.zelk.boxtest"));
    installQtGerman(app);

    QtComPort port(PortMap(options.ports, options.systemPorts));
    QtMessageBoxes messages;
    SystemShell shell;
    SteadyClock clock;
    Form1 window({port, messages, shell, clock});
    messages.setParent(&window);
    shell.setOwner(&window);

    // Messages of the first probing come before the window is shown.
    window.Form_Load();
    window.centreOnScreen();
    window.show();
    const int result = QApplication::exec();
    return result;
}
