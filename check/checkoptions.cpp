#include "checkoptions.h"

#include "cli/commandline.h"
#include "link/formstate.h"
#include "measure/channelrequest.h"
#include "measure/typednumber.h"
#include "texts/texts.h"

#include <QFile>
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
            "three example buttons, makes each --send and --compose exchange in the order\n"
            "given, and asks the channels of --measure. Messages go to stderr, one line each,\n"
            "answered with their default button; the result goes to stdout.\n\n"
            "Exit status: 0 passed; 1 the box failed (no box answered, a step got no reply, an\n"
            "error reply or a late one, a value outside its limits, an expectation not met); 2\n"
            "a wrong command line; 3 could not test (the port is missing, held by another\n"
            "program or lost during the check, a --log, --csv or --junit file failed, a signal\n"
            "ended the check)."),
        QStringLiteral(
            "[--port PATH]... [--no-system-ports] (--com N | --search)\n"
            "       [--examples LIST | --no-examples] [--send TEXT [--expect REGEX]]...\n"
            "       [--compose KANAL,FNUM,ANZAHL[,fuss] [--expect REGEX]]...\n"
            "       [--measure CHANNELS [--count N] [--interval SECONDS] [--maker N]\n"
            "       [--expect REGEX]] [--limits CHANNEL:LOW..HIGH]... [--repeat N]\n"
            "       [--stop-on-fail] [--timeout SECONDS] [--wait-port SECONDS]\n"
            "       [--reconnect SECONDS] [--json] [--junit FILE] [--csv FILE] [--log FILE]\n"
            "       [--property NAME=VALUE]... [--progress | --no-progress]"));
}

const QCommandLineOption kCom("com", "Connect to port N (\"Com N\").", "N");
const QCommandLineOption kSearch("search", "Search every listed port for a box.");
const QCommandLineOption
    kExamples("examples",
              "Press only these example buttons, e.g. 1,3 (a bench box without a gauge on "
              "channel 1).",
              "LIST");
const QCommandLineOption kNoExamples("no-examples", "Press none of the example buttons.");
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
const QCommandLineOption
    kExpect("expect",
            "After --send, --compose or --measure: its step passes only if the reply matches "
            "the whole regular expression (an error code it matches passes too).",
            "REGEX");
const QCommandLineOption
    kMeasure("measure",
             "After the other steps, ask each of these channels for a reading (1-8, 1,3,5), "
             "each reading a step.",
             "CHANNELS");
const QCommandLineOption kCount("count", "Readings per channel of --measure (default 1).", "N");
const QCommandLineOption
    kInterval("interval",
              "Seconds from the start of one reading of the channels to the next (default 0: "
              "as fast as the box answers).",
              "SECONDS");
const QCommandLineOption kMaker("maker",
                                "The maker number --measure asks a Zelk box with "
                                "(default 1).",
                                "N");
const QCommandLineOption
    kLimits("limits",
            "A reading of CHANNEL outside LOW..HIGH fails its step, in every step whose reply "
            "is a reading of that channel (either side may be empty; repeatable).",
            "CHANNEL:LOW..HIGH");
const QCommandLineOption kRepeat("repeat", "Run the steps after connecting N times.", "N");
const QCommandLineOption kStopOnFail("stop-on-fail", "Stop at the first step that fails.");
const QCommandLineOption
    kTimeout("timeout",
             "Seconds each step waits for its reply, in place of the buttons' 3 seconds (the "
             "connection keeps its own waits).",
             "SECONDS");
const QCommandLineOption
    kWaitPort("wait-port",
              "A port of --com that is missing or held by another program is tried again until "
              "it opens, for up to SECONDS.",
              "SECONDS");
const QCommandLineOption
    kReconnect("reconnect",
               "A port lost during the check is waited for up to SECONDS: when its device is "
               "back (the same path, or the same USB adapter at another), the check connects "
               "again and goes on with the steps not yet made.",
               "SECONDS");
const QCommandLineOption kJson("json", "Write the result as one JSON object.");
const QCommandLineOption kJunit("junit", "Write the result as JUnit XML to FILE.", "FILE");
const QCommandLineOption kCsv("csv", "Append each reading to FILE as a CSV row.", "FILE");
const QCommandLineOption
    kProperty("property", "Name the check's setting in the reports, e.g. serial=A123 (repeatable).",
              "NAME=VALUE");
const QCommandLineOption kProgress("progress", "A line on stderr as each step ends (the default "
                                               "when stderr is a terminal).");
const QCommandLineOption kNoProgress("no-progress", "No line on stderr as each step ends.");

// The names the reports give the check's own properties.
const QStringList kOwnProperties = {"port", "device", "box", "mode", "format", "version"};

// A whole number from the command line within [low, high]: plain decimal digits.
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    if (text.isEmpty() || text.size() > 12) return std::nullopt;
    for (const QChar c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const qint64 n = text.toLongLong();
    if (n < low || n > high) return std::nullopt;
    return n;
}

// A number typed on the command line, read as the window reads one: the value, or why not.
struct TypedValue {
    std::optional<double> value;
    QString why;
};

// A number of seconds within [low, high]; `range` says which, for a number outside it.
TypedValue seconds(const QString& text, double low, double high, const QString& range) {
    const TypedNumber typed = TypedNumber::read(text);
    if (typed.kind == TypedNumber::Kind::Refused)
        return {std::nullopt, texts::notANumber(CommandLine::visible(text.trimmed()))};
    if (!typed.isNumber() || typed.value < low || typed.value > high) return {std::nullopt, range};
    return {typed.value, {}};
}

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
    using Value = CommandLine::Value;
    for (const QCommandLineOption* option :
         {&kCom,    &kSearch,     &kExamples, &kNoExamples, &kSend,      &kCompose,
          &kExpect, &kMeasure,    &kCount,    &kInterval,   &kMaker,     &kLimits,
          &kRepeat, &kStopOnFail, &kTimeout,  &kWaitPort,   &kReconnect, &kJson,
          &kJunit,  &kCsv,        &kProperty, &kProgress,   &kNoProgress})
        commandLine.addOption(*option,
                              option == &kJunit || option == &kCsv ? Value::File : Value::Text);
    CheckOptions options;
    // A mistake is told in a line, with where to find the usage, as common tools do; --help and
    // --version, and a value that does not decode, say what they say.
    auto leave = [&] {
        options.exit = true;
        options.exitCode = commandLine.exitCode();
        options.message = commandLine.mistake().isEmpty()
                              ? commandLine.message()
                              : kProgram + ": " + commandLine.mistake() + "\nTry '" + kProgram +
                                    " --help' for more information.\n";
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
    for (const QCommandLineOption* once :
         {&kExamples, &kMeasure, &kCount, &kInterval, &kMaker, &kRepeat, &kTimeout, &kWaitPort,
          &kReconnect, &kJunit, &kCsv})
        if (parser.values(*once).size() > 1)
            return mistake("--" + once->names().first() + " is given once.");
    // A value as the user gave it, for a message.
    const auto given = [&](const QCommandLineOption& option) {
        return "--" + option.names().first() + " \"" + CommandLine::visible(parser.value(option)) +
               "\"";
    };

    // --send, --compose and --measure in the order given, each --expect after the one before
    // it: the parser keeps the order of the names.
    const QStringList sends = parser.values(kSend);
    const QStringList composes = parser.values(kCompose);
    const QStringList expects = parser.values(kExpect);
    qsizetype nextSend = 0;
    qsizetype nextCompose = 0;
    qsizetype nextExpect = 0;
    if (parser.isSet(kMeasure)) {
        options.measure = CheckMeasure();
        options.measure->channels = parser.value(kMeasure);
    }
    std::optional<QRegularExpression>* lastExpect = nullptr;
    QString lastName;
    for (const QString& name : parser.optionNames()) {
        if (name == "expect") {
            const QString pattern = expects.value(nextExpect++);
            if (!lastExpect)
                return mistake("--expect \"" + CommandLine::visible(pattern) +
                               "\" goes after the --send, --compose or --measure it checks.");
            if (lastExpect->has_value())
                return mistake("--expect \"" + CommandLine::visible(pattern) + "\": " + lastName +
                               " has an --expect already.");
            QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
            if (!expression.isValid())
                return mistake("--expect \"" + CommandLine::visible(pattern) +
                               "\": not a regular expression: " + expression.errorString() + ".");
            *lastExpect = expression;
            continue;
        }
        if (name == "measure") {
            lastExpect = &options.measure->expect;
            lastName = "--measure";
            continue;
        }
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
        lastExpect = &options.actions.last().expect;
        lastName = "--" + name + " \"" + CommandLine::visible(action.given) + "\"";
    }

    qint64 channels = 0;
    if (options.measure) {
        CheckMeasure& m = *options.measure;
        // Read as for a box that takes every channel; the box's mode may allow fewer.
        const ChannelList list = ChannelList::parse(m.channels, BoxModes::WithCr);
        if (!list.ok()) return mistake(given(kMeasure) + ": " + list.error + ".");
        channels = list.channels.size();
        if (parser.isSet(kCount)) {
            const auto n = wholeNumber(parser.value(kCount), 1, 100000);
            if (!n) return mistake(given(kCount) + ": a whole number from 1 to 100000.");
            m.count = int(*n);
        }
        if (parser.isSet(kInterval)) {
            const TypedValue s =
                seconds(parser.value(kInterval), 0, 86400, "seconds from 0 to 86400, e.g. 0.5");
            if (!s.value) return mistake(given(kInterval) + ": " + s.why + ".");
            m.interval = *s.value;
        }
        if (parser.isSet(kMaker)) {
            const auto n = wholeNumber(parser.value(kMaker), 1, ChannelRequest::kHighestMaker);
            if (!n) return mistake(given(kMaker) + ": a maker number from 1 to 999.");
            m.maker = int(*n);
        }
    } else {
        for (const QCommandLineOption* option : {&kCount, &kInterval, &kMaker})
            if (parser.isSet(*option))
                return mistake("--" + option->names().first() + " goes with --measure.");
    }

    for (const QString& value : parser.values(kLimits)) {
        const QString shown = "--limits \"" + CommandLine::visible(value) + "\"";
        const QString form =
            ": give CHANNEL:LOW..HIGH, e.g. 5:12.30..12.40, 5:..12.40 or 5:12.30..";
        // The last "..": a dot before it belongs to the lower limit ("1...2" is "1." and "2"),
        // which makes it no number, rather than a reversed range of 1 and .2.
        const qsizetype colon = value.indexOf(':');
        const qsizetype dots = value.lastIndexOf(QStringLiteral(".."));
        if (colon < 0 || dots < colon + 1) return mistake(shown + form);
        const auto channel = wholeNumber(value.left(colon), 1, 99);
        if (!channel) return mistake(shown + ": a channel is a whole number from 1 to 99.");
        std::optional<double> lower;
        std::optional<double> upper;
        for (auto [text, side] : {std::pair(value.mid(colon + 1, dots - colon - 1), &lower),
                                  std::pair(value.mid(dots + 2), &upper)}) {
            const TypedNumber typed = TypedNumber::read(text);
            if (typed.kind == TypedNumber::Kind::Refused)
                return mistake(shown + ": " +
                               texts::notANumber(CommandLine::visible(text.trimmed())) + ".");
            if (typed.isNumber()) *side = typed.value;
        }
        const Limits limits{lower, upper};
        if (!limits.any()) return mistake(shown + ": give a lower limit, an upper one or both.");
        if (const QString why = limits.check(); !why.isEmpty())
            return mistake(shown + ": " + why + ".");
        if (options.limits.contains(int(*channel)))
            return mistake(shown + ": channel " + QString::number(*channel) +
                           " has its limits already.");
        options.limits.insert(int(*channel), limits);
    }

    if (parser.isSet(kExamples) && parser.isSet(kNoExamples))
        return mistake("Give either --examples or --no-examples.");
    if (parser.isSet(kNoExamples)) options.examples.clear();
    if (parser.isSet(kExamples)) {
        options.examples.clear();
        for (const QString& item : parser.value(kExamples).split(',')) {
            const auto n = wholeNumber(item.trimmed(), 1, 3);
            if (!n || options.examples.contains(int(*n)))
                return mistake(given(kExamples) +
                               ": the example buttons 1, 2 and 3, each once, e.g. 1,3.");
            options.examples << int(*n);
        }
    }
    if (parser.isSet(kRepeat)) {
        const auto n = wholeNumber(parser.value(kRepeat), 1, 100000);
        if (!n) return mistake(given(kRepeat) + ": a whole number from 1 to 100000.");
        options.repeat = int(*n);
    }
    const qint64 steps =
        options.repeat * (options.examples.size() + options.actions.size() +
                          channels * (options.measure ? options.measure->count : 0));
    if (steps > kMaxSteps)
        return mistake(QStringLiteral("%1 steps are more than the %2 a check makes: fewer "
                                      "--repeat, --count or channels.")
                           .arg(steps)
                           .arg(kMaxSteps));
    options.stopOnFail = parser.isSet(kStopOnFail);
    if (parser.isSet(kTimeout)) {
        const TypedValue s =
            seconds(parser.value(kTimeout), 0.1, 3600, "seconds from 0.1 to 3600, e.g. 10");
        if (!s.value) return mistake(given(kTimeout) + ": " + s.why + ".");
        options.timeout = *s.value;
    }
    if (parser.isSet(kWaitPort)) {
        if (options.com == 0)
            return mistake("--wait-port waits for the port of --com N; a search takes the ports "
                           "as it finds them.");
        const TypedValue s =
            seconds(parser.value(kWaitPort), 0, 3600, "seconds from 0 to 3600, e.g. 30");
        if (!s.value) return mistake(given(kWaitPort) + ": " + s.why + ".");
        options.waitPort = *s.value;
    }
    if (parser.isSet(kReconnect)) {
        const TypedValue s =
            seconds(parser.value(kReconnect), 0, 3600, "seconds from 0 to 3600, e.g. 30");
        if (!s.value) return mistake(given(kReconnect) + ": " + s.why + ".");
        options.reconnect = *s.value;
    }
    static const QRegularExpression propertyName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,63}$"));
    for (const QString& value : parser.values(kProperty)) {
        const qsizetype equals = value.indexOf('=');
        const QString name = value.left(equals);
        const QString shown = "--property \"" + CommandLine::visible(value) + "\"";
        if (equals < 0 || !propertyName.match(name).hasMatch())
            return mistake(shown + ": give NAME=VALUE, NAME of letters, digits, _ . and -, "
                                   "e.g. serial=A123.");
        if (kOwnProperties.contains(name))
            return mistake(shown + ": the reports give " + name + " themselves.");
        for (const auto& [other, unused] : std::as_const(options.properties))
            if (other == name) return mistake(shown + ": " + name + " is given once.");
        options.properties.append({name, value.mid(equals + 1)});
    }
    if (parser.isSet(kProgress) && parser.isSet(kNoProgress))
        return mistake("Give either --progress or --no-progress.");
    if (parser.isSet(kProgress)) options.progress = true;
    if (parser.isSet(kNoProgress)) options.progress = false;
    options.json = parser.isSet(kJson);
    options.junitPath = parser.value(kJunit);
    options.csvPath = parser.value(kCsv);
    for (const QCommandLineOption* file : {&kJunit, &kCsv})
        if (parser.isSet(*file) && parser.value(*file).isEmpty())
            return mistake("--" + file->names().first() + " takes a file.");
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

QString CheckOptions::fileOpenFailed(const QString& option, const QString& path,
                                     const QString& reason) {
    return QStringLiteral("%1: %2 \"%3\": the file cannot be written: %4\n")
        .arg(kProgram, option, CommandLine::visibleBytes(QFile::encodeName(path)), reason);
}

QString CheckOptions::fileWriteFailed(const QString& option, const QString& path,
                                      const QString& reason) {
    return QStringLiteral("%1: %2 \"%3\": writing failed, nothing more is written: %4\n")
        .arg(kProgram, option, CommandLine::visibleBytes(QFile::encodeName(path)), reason);
}
