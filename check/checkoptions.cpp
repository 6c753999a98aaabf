#include "checkoptions.h"

#include "cli/commandline.h"

#include <optional>

namespace {
const QString kProgram = QStringLiteral("boxtest-check");

CommandLine checkCommandLine() {
    return CommandLine(
        kProgram,
        QStringLiteral(
            "Checks a gauge interface box on an RS232 port without a window, with the same code\n"
            "as boxtest: connects as \"Box verbinden!\" does with \"Com N\" chosen (--com N), or\n"
            "searches every listed port as \"Box suchen!\" does (--search); then presses the\n"
            "three example buttons, and makes each --send and --compose exchange in the order\n"
            "given. Messages go to stderr, one line each, answered with their default button;\n"
            "the result goes to stdout.\n\n"
            "Exit status: 0 a box was found and answered every example, --send and --compose\n"
            "without a time-out or an error code; 1 no box was found, or a step failed; 2 a\n"
            "wrong command line."),
        QStringLiteral("[--port PATH]... [--no-system-ports] (--com N | --search) [--send "
                       "TEXT]...\n       [--compose KANAL,FNUM,ANZAHL[,fuss]]... [--json] [--log "
                       "FILE]"));
}

const QCommandLineOption kCom("com", "Connect to port N (\"Com N\").", "N");
const QCommandLineOption kSearch("search", "Search every listed port for a box.");
const QCommandLineOption kSend("send",
                               "After the examples, send TEXT and a CR as the send line does, "
                               "and show the raw reply (repeatable).",
                               "TEXT");
const QCommandLineOption
    kCompose("compose",
             "After the examples, send a Zelk box the command the composer builds from channel, "
             "maker number and number of measurements, the foot switch on with \",fuss\"; the "
             "fields are normalised as in the window (repeatable).",
             "KANAL,FNUM,ANZAHL[,fuss]");
const QCommandLineOption kJson("json", "Write the result as one JSON object.");

// A port number as the user gives it: plain decimal digits, 1 to the largest port number.
int16_t portNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 5) return 0;
    for (const QChar c : text)
        if (c < '0' || c > '9') return 0;
    const int n = text.toInt();
    return n >= 1 && n <= INT16_MAX ? static_cast<int16_t>(n) : 0;
}

// The foot switch as a fourth field: on or off, or nullopt for neither.
std::optional<bool> footSwitch(const QString& text) {
    const QString t = text.toLower();
    if (t == "fuss" || t == QString::fromUtf8("fuß") || t == "ein" || t == "1") return true;
    if (t == "aus" || t == "0") return false;
    return std::nullopt;
}
} // namespace

CheckOptions CheckOptions::parse(const QByteArrayList& arguments) {
    CommandLine commandLine = checkCommandLine();
    commandLine.addOption(kCom);
    commandLine.addOption(kSearch);
    commandLine.addOption(kSend);
    commandLine.addOption(kCompose);
    commandLine.addOption(kJson);
    CheckOptions options;
    auto leave = [&] {
        options.exit = true;
        options.exitCode = commandLine.exitCode();
        options.message = commandLine.message();
        return options;
    };
    auto mistake = [&](const QString& what) {
        commandLine.refuse(what);
        return leave();
    };
    if (!commandLine.parse(arguments)) return leave();
    const QCommandLineParser& parser = commandLine.parser();
    const QStringList com = parser.values(kCom);
    if (com.isEmpty() == !parser.isSet(kSearch)) return mistake("Give either --com N or --search.");
    if (com.size() > 1) return mistake("--com takes one port, once.");
    if (!com.isEmpty()) {
        options.com = portNumber(com.first());
        if (options.com == 0)
            return mistake("--com \"" + CommandLine::visible(com.first()) +
                           "\": a port number is a whole number from 1 to 32767.");
    }

    // --send and --compose in the order given: the parser keeps the order of the names.
    const QStringList sends = parser.values(kSend);
    const QStringList composes = parser.values(kCompose);
    qsizetype nextSend = 0;
    qsizetype nextCompose = 0;
    for (const QString& name : parser.optionNames()) {
        CheckAction action;
        if (name == "send") {
            action.kind = CheckAction::Send;
            action.line = action.given = sends.value(nextSend++);
        } else if (name == "compose") {
            action.kind = CheckAction::Compose;
            action.given = composes.value(nextCompose++);
            const QStringList fields = action.given.split(',');
            const std::optional<bool> foot =
                fields.size() == 4 ? footSwitch(fields[3]) : std::optional<bool>(false);
            if ((fields.size() != 3 && fields.size() != 4) || !foot)
                return mistake("--compose \"" + CommandLine::visible(action.given) +
                               "\": give KANAL,FNUM,ANZAHL, and ,fuss for the foot switch, e.g. "
                               "--compose 5,179,1 or --compose 5,179,1,fuss.");
            for (int i = 0; i < 3; ++i)
                action.fields[i] = fields[i];
            action.footSwitch = *foot;
        } else {
            continue;
        }
        options.actions << action;
    }
    options.json = parser.isSet(kJson);
    options.ports = commandLine.ports();
    options.systemPorts = commandLine.systemPorts();
    options.logPath = commandLine.logPath();
    return options;
}

QString CheckOptions::logOpenFailed(const QString& path, const QString& reason) {
    return checkCommandLine().logOpenFailed(path, reason);
}

QString CheckOptions::logWriteFailed(const QString& path, const QString& reason) {
    return checkCommandLine().logWriteFailed(path, reason);
}
