#include "commandline.h"

#include "boxtest/version.h"
#include "link/portkinds.h"

#include <QFile>
#include <QRegularExpression>

namespace {
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

QString controlShown(char32_t c) {
    if (c == '\r') return QStringLiteral("<CR>");
    if (c == '\n') return QStringLiteral("<LF>");
    return QStringLiteral("<%1>").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QString CommandLine::visible(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += isControl(c.unicode()) ? controlShown(c.unicode()) : QString(c);
    return out;
}

// So the user sees which bytes are at fault.
QString CommandLine::visibleBytes(const QByteArray& bytes) {
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length <= bytes.size()) {
            const QUtf8StringView sequence(bytes.constData() + i, length);
            const QString decoded = sequence.toString();
            const char32_t c = decoded.toUcs4().value(0);
            if (sequence.isValidUtf8() && (QChar::isPrint(c) || isControl(c)) && c != '\\') {
                out += isControl(c) ? controlShown(c) : decoded;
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

CommandLine::CommandLine(const QString& program, const QString& description,
                         const QString& synopsis)
    : m_program(program), m_synopsis(synopsis), m_help({"h", "help"}, "Show this help and exit."),
      m_version("version", "Show the version and exit."),
      m_port("port",
             "Use the serial device PATH as the next port number (repeatable), e.g. an adapter "
             "with an unusual name or a pseudo-terminal; or a port behind the network: "
             "rfc2217://HOST:PORT (a device server that speaks RFC 2217, e.g. ser2net) or "
             "socket://HOST:PORT (a raw TCP port).",
             "PATH"),
      m_noSystemPorts("no-system-ports", "List only the devices given with --port."),
      m_log("log",
            "Append every byte sent and received to FILE, one line per write or read, with the "
            "time.",
            "FILE") {
    m_parser.setApplicationDescription(
        description +
        QStringLiteral(
            "\n\n"
            "Port N (\"Com N\") is the N-th device: first those given with --port, in the order\n"
            "given, then the system's serial devices (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, "
            "...)\n"
            "by kind and number; on Windows COM1, COM2, ... (without --port port N is COMN).\n"
            "A port behind the network, rfc2217://HOST:PORT or socket://HOST:PORT, connects as it\n"
            "opens, within 3 seconds, and disconnects as it closes."));
    m_valued = {{"--port", Value::Device}, {"--log", Value::File}};
}

void CommandLine::addOption(const QCommandLineOption& option, Value value) {
    m_own << option;
    if (!option.valueName().isEmpty())
        for (const QString& name : option.names())
            if (name.size() > 1) m_valued.append({"--" + name, value});
}

QString CommandLine::helpText() const {
    // Qt's first line names the program as it was started, or a placeholder before there is an
    // application: the help names it as installed, with its usage.
    QString text = m_parser.helpText();
    const qsizetype firstLineEnd = text.indexOf('\n');
    const QString usage = QStringLiteral("Usage: ") + m_program + ' ' +
                          (m_synopsis.isEmpty() ? QStringLiteral("[options]") : m_synopsis);
    return usage + text.mid(firstLineEnd);
}

bool CommandLine::refuse(const QString& what) {
    m_exitCode = 2;
    m_mistake = what;
    m_message = what + "\n\n" + helpText();
    return false;
}

bool CommandLine::parse(const QByteArrayList& arguments) {
    // The help lists --help and --version, the program's own options, then the shared ones.
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    for (const QCommandLineOption& option : std::as_const(m_own))
        m_parser.addOption(option);
    for (const QCommandLineOption* option : {&m_port, &m_noSystemPorts, &m_log})
        m_parser.addOption(*option);

    QStringList decoded;
    for (const QByteArray& a : arguments)
        decoded << QFile::decodeName(a);
    if (!m_parser.parse(decoded)) return refuse(visible(m_parser.errorText()));
    if (m_parser.isSet(m_help)) {
        m_exitCode = 0;
        m_message = helpText();
        return false;
    }
    if (m_parser.isSet(m_version)) {
        m_exitCode = 0;
        m_message = m_program + QStringLiteral(" " BOXTEST_VERSION "\n");
        return false;
    }
    if (!m_parser.positionalArguments().isEmpty())
        return refuse("Unknown argument: " + visible(m_parser.positionalArguments().first()));
    if (m_parser.values(m_log).size() > 1 || (m_parser.isSet(m_log) && logPath().isEmpty()))
        return refuse(QStringLiteral("--log takes one file, once."));
    m_message = undecodableMessage(arguments);
    if (!m_message.isEmpty()) {
        m_exitCode = 2;
        return false;
    }
    if (const QString what = addressMistake(); !what.isEmpty()) return refuse(what);
    return true;
}

QString CommandLine::addressMistake() const {
    // Anything that starts like an address is meant as one: never taken for a file's name.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    for (const QString& port : ports()) {
        if (!scheme.match(port).hasMatch() || PortKinds::spelling(port)) continue;
        return QStringLiteral(
                   "--port \"%1\": not an address of a port behind the network.\n"
                   "Write rfc2217://HOST:PORT for a device server that speaks RFC 2217 (ser2net's\n"
                   "telnet(rfc2217) accepter, most RS232-to-Ethernet converters), or "
                   "socket://HOST:PORT\n"
                   "for a raw TCP port whose line the server sets to 9600 8N1. PORT is 1 to 65535, "
                   "an\n"
                   "IPv6 address goes in brackets. For example: --port rfc2217://192.168.1.20:4001")
            .arg(visible(port));
    }
    return {};
}

QString CommandLine::undecodableMessage(const QByteArrayList& arguments) const {
    // Walks the arguments the way the parser does, to find the bytes each value came as.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& a = arguments.at(i);
        if (a == "--") break;
        for (const Valued& option : m_valued) {
            const QByteArray name = option.name.toLatin1();
            QByteArray value;
            if (a == name && i + 1 < arguments.size())
                value = arguments.at(++i);
            else if (a.startsWith(name + '='))
                value = a.mid(name.size() + 1);
            else
                continue;
            if (QFile::encodeName(QFile::decodeName(value)) != value) {
                const QString head = QStringLiteral("%1: %2 \"%3\": ")
                                         .arg(m_program, option.name, visibleBytes(value));
                const QString bytes = QStringLiteral(
                    "(Bytes that are no character, or none that prints, are shown as "
                    "\\xNN, control characters as <1B>.)\n");
                switch (option.value) {
                case Value::Device:
                    return head +
                           "the path is not valid in the system's encoding, so it cannot be "
                           "opened.\n" +
                           bytes +
                           QStringLiteral("Give the device through a link with a valid name "
                                          "instead, e.g.\n"
                                          "  ln -s <that path> /tmp/boxport\n"
                                          "  %1 --port /tmp/boxport\n")
                               .arg(m_program);
                case Value::File:
                    return head +
                           "the path is not valid in the system's encoding, so it cannot be "
                           "opened.\n" +
                           bytes + "Give a file with a valid name instead.\n";
                case Value::Text:
                    return head +
                           "the text is not valid in the system's encoding, so it cannot be "
                           "sent as given.\n" +
                           bytes;
                }
            }
            break;
        }
    }
    return {};
}

QStringList CommandLine::ports() const {
    return m_parser.values(m_port);
}

bool CommandLine::systemPorts() const {
    return !m_parser.isSet(m_noSystemPorts);
}

QString CommandLine::logPath() const {
    return m_parser.value(m_log);
}

QString CommandLine::logOpenFailed(const QString& path, const QString& reason) const {
    return QStringLiteral("%1: --log \"%2\": nothing can be logged there: %3\n")
        .arg(m_program, visibleBytes(QFile::encodeName(path)), reason);
}

QString CommandLine::logWriteFailed(const QString& path, const QString& reason) const {
    return QStringLiteral("%1: --log \"%2\": writing failed, nothing more is logged: %3\n")
        .arg(m_program, visibleBytes(QFile::encodeName(path)), reason);
}
