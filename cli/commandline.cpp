#include "commandline.h"

#include "boxtest/version.h"
#include "link/portkinds.h"
#include "texts/clitexts.h"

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
    : m_program(program), m_synopsis(synopsis), m_help({"h", "help"}, texts::cli::helpOption()),
      m_version("version", texts::cli::versionOption()),
      m_port("port", texts::cli::portOption(), "PATH"),
      m_noSystemPorts("no-system-ports", texts::cli::noSystemPortsOption()),
      m_log("log", texts::cli::logOption(), "FILE") {
    m_parser.setApplicationDescription(description + "\n\n" + texts::cli::portsExplained());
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
    // application: the help names it as installed, with its usage. Qt's heading of the options
    // is English.
    QString text = m_parser.helpText();
    const qsizetype firstLineEnd = text.indexOf('\n');
    text = texts::cli::usage(m_program, m_synopsis) + text.mid(firstLineEnd);
    static const QString heading = QStringLiteral("\nOptions:\n");
    if (const qsizetype at = text.indexOf(heading); at >= 0)
        text.replace(at, heading.size(), '\n' + texts::cli::optionsHeading() + '\n');
    return text;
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
    if (!m_parser.parse(decoded)) return refuse(parserMistake());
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
        return refuse(texts::cli::unknownArgument(visible(m_parser.positionalArguments().first())));
    if (m_parser.values(m_log).size() > 1 || (m_parser.isSet(m_log) && logPath().isEmpty()))
        return refuse(texts::cli::logOnce());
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
        return texts::cli::notAnAddress(visible(port));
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
                switch (option.value) {
                case Value::Device:
                    return texts::cli::undecodableDevice(head, m_program);
                case Value::File:
                    return texts::cli::undecodableFile(head);
                case Value::Text:
                    return texts::cli::undecodableText(head);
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
    return texts::cli::logOpenFailed(m_program, visibleBytes(QFile::encodeName(path)), reason);
}

QString CommandLine::logWriteFailed(const QString& path, const QString& reason) const {
    return texts::cli::logWriteFailed(m_program, visibleBytes(QFile::encodeName(path)), reason);
}

QString CommandLine::parserMistake() const {
    // Qt says what is wrong in English only: its words are read back for the German ones.
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList shown;
        for (const QString& name : unknown)
            shown << visible(name);
        return texts::cli::unknownOptions(shown);
    }
    static const QRegularExpression value(
        QStringLiteral("^(Missing|Unexpected) value after '(.*)'\\.$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = value.match(m_parser.errorText());
    if (!match.hasMatch()) return visible(m_parser.errorText());
    const QString option = visible(match.captured(2));
    return match.captured(1) == u"Missing" ? texts::cli::missingValue(option)
                                           : texts::cli::unexpectedValue(option);
}
