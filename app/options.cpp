#include "options.h"

#include <QCommandLineParser>

Options Options::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Testprogramm für eine Messmittel-Schnittstellenbox an einer RS232-Schnittstelle.\n"
        "Test tool for a gauge multiplexer box on an RS232 port.\n\n"
        "Port N (\"Com N\") is the N-th device: first those given with --port, in the order\n"
        "given, then the system's serial devices (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, ...)\n"
        "by kind and number. On Windows port N is COMN."));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Use the serial device PATH as the next port number "
                       "(repeatable), e.g. an adapter with an unusual name "
                       "or a pseudo-terminal."),
        QStringLiteral("PATH"));
    const QCommandLineOption noSystem(QStringLiteral("no-system-ports"),
                                      QStringLiteral("List only the devices given with --port."));
    parser.addOption(help);
    parser.addOption(port);
    parser.addOption(noSystem);

    Options options;
    const QString helpText =
        parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("boxtest"));
    if (!parser.parse(arguments)) {
        options.exit = true;
        options.exitCode = 2;
        options.message = parser.errorText() + "\n\n" + helpText;
        return options;
    }
    if (parser.isSet(help)) {
        options.exit = true;
        options.message = helpText;
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.exit = true;
        options.exitCode = 2;
        options.message =
            "Unknown argument: " + parser.positionalArguments().first() + "\n\n" + helpText;
        return options;
    }
    options.ports = parser.values(port);
    options.systemPorts = !parser.isSet(noSystem);
    return options;
}
