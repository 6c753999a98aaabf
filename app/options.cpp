#include "options.h"

#include "boxtest/version.h"

#include <QCommandLineParser>
#include <QFile>

namespace {
// The values given with an option that takes a path (--port, --log), as the system handed them
// over; walks the arguments the way the parser does.
QByteArrayList rawValues(const QByteArrayList& arguments, const QByteArray& option) {
    QByteArrayList values;
    const QByteArray joined = option + '=';
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& a = arguments.at(i);
        if (a == "--") break;
        if ((a == "--port" || a == "--log") && i + 1 < arguments.size()) {
            if (a == option) values << arguments.at(i + 1);
            ++i;
        } else if (a.startsWith(joined)) {
            values << a.mid(joined.size());
        }
    }
    return values;
}

// A name in bytes for a message: characters that decode and print are shown as they are,
// every other byte as \xNN (and a backslash as \\), so the user sees which bytes are at fault.
QString visibleBytes(const QByteArray& bytes) {
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length <= bytes.size()) {
            const QUtf8StringView sequence(bytes.constData() + i, length);
            const QString decoded = sequence.toString();
            const char32_t c = decoded.toUcs4().value(0);
            if (sequence.isValidUtf8() && QChar::isPrint(c) && c != '\\') {
                out += decoded;
                i += length;
                continue;
            }
        }
        out += lead == '\\' ? QStringLiteral("\\\\")
                            : QStringLiteral("\\x%1").arg(QString::number(lead, 16).toUpper(), 2,
                                                          QLatin1Char('0'));
        ++i;
    }
    return out;
}

// Qt carries a file name as text: a name whose bytes do not decode would reach the serial
// port with its bytes replaced and name some other device, or none, and the log would go to
// some other file.
QString undecodablePathMessage(const QByteArrayList& arguments) {
    for (const QByteArray& path : rawValues(arguments, "--port")) {
        if (QFile::encodeName(QFile::decodeName(path)) == path) continue;
        return QStringLiteral("boxtest: --port \"%1\": the path is not valid in the system's "
                              "encoding, so it cannot be opened.\n"
                              "(Bytes that are no printable character are shown as \\xNN.)\n"
                              "Give the device through a link with a valid name instead, e.g.\n"
                              "  ln -s <that path> /tmp/boxport\n"
                              "  boxtest --port /tmp/boxport\n")
            .arg(visibleBytes(path));
    }
    for (const QByteArray& path : rawValues(arguments, "--log")) {
        if (QFile::encodeName(QFile::decodeName(path)) == path) continue;
        return QStringLiteral("boxtest: --log \"%1\": the path is not valid in the system's "
                              "encoding, so it cannot be opened.\n"
                              "(Bytes that are no printable character are shown as \\xNN.)\n"
                              "Give a file with a valid name instead.\n")
            .arg(visibleBytes(path));
    }
    return {};
}
} // namespace

Options Options::parse(const QByteArrayList& rawArguments) {
    QStringList arguments;
    for (const QByteArray& a : rawArguments)
        arguments << QFile::decodeName(a);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Testprogramm für eine Messmittel-Schnittstellenbox an einer RS232-Schnittstelle.\n"
        "Test tool for a gauge multiplexer box on an RS232 port.\n\n"
        "Port N (\"Com N\") is the N-th device: first those given with --port, in the order\n"
        "given, then the system's serial devices (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, ...)\n"
        "by kind and number. On Windows port N is COMN."));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Use the serial device PATH as the next port number "
                       "(repeatable), e.g. an adapter with an unusual name "
                       "or a pseudo-terminal."),
        QStringLiteral("PATH"));
    const QCommandLineOption noSystem(QStringLiteral("no-system-ports"),
                                      QStringLiteral("List only the devices given with --port."));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Append every byte sent and received to FILE, one line per write or "
                       "read, with the time."),
        QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(port);
    parser.addOption(noSystem);
    parser.addOption(log);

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
    if (parser.isSet(version)) {
        options.exit = true;
        options.message = QStringLiteral("boxtest " BOXTEST_VERSION "\n");
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.exit = true;
        options.exitCode = 2;
        options.message =
            "Unknown argument: " + parser.positionalArguments().first() + "\n\n" + helpText;
        return options;
    }
    if (parser.values(log).size() > 1 || (parser.isSet(log) && parser.value(log).isEmpty())) {
        options.exit = true;
        options.exitCode = 2;
        options.message = "--log takes one file, once.\n\n" + helpText;
        return options;
    }
    options.message = undecodablePathMessage(rawArguments);
    if (!options.message.isEmpty()) {
        options.exit = true;
        options.exitCode = 2;
        return options;
    }
    options.ports = parser.values(port);
    options.systemPorts = !parser.isSet(noSystem);
    options.logPath = parser.value(log);
    return options;
}

QString Options::logOpenFailed(const QString& path, const QString& reason) {
    return QStringLiteral("boxtest: --log \"%1\": nothing can be logged there: %2\n")
        .arg(visibleBytes(QFile::encodeName(path)), reason);
}

QString Options::displayUnreachable(const QString& reason) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    return QStringLiteral("boxtest: the window cannot be shown, no display can be reached "
                          "(DISPLAY=%1, WAYLAND_DISPLAY=%2).\n"
                          "Start boxtest in a desktop session, or name its display in DISPLAY.\n"
                          "Qt says: %3\n")
        .arg(display.isEmpty() ? QStringLiteral("(not set)") : display,
             wayland.isEmpty() ? QStringLiteral("(not set)") : wayland, reason.trimmed());
}

QString Options::logWriteFailed(const QString& path, const QString& reason) {
    return QStringLiteral("boxtest: --log \"%1\": writing failed, nothing more is logged: %2\n")
        .arg(visibleBytes(QFile::encodeName(path)), reason);
}
