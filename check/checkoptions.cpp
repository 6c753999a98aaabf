#include "checkoptions.h"

#include "cli/commandline.h"
#include "link/formstate.h"
#include "measure/channelrequest.h"
#include "measure/typednumber.h"
#include "texts/clitexts.h"
#include "texts/texts.h"

#include <QFile>
#include <optional>

namespace {
const QString kProgram = QStringLiteral("boxtest-check");

CommandLine checkCommandLine() {
    return CommandLine(
        kProgram, texts::check::description(),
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

const QCommandLineOption kCom("com", texts::check::comOption(), "N");
const QCommandLineOption kSearch("search", texts::check::searchOption());
const QCommandLineOption kExamples("examples", texts::check::examplesOption(), "LIST");
const QCommandLineOption kNoExamples("no-examples", texts::check::noExamplesOption());
const QCommandLineOption kSend("send", texts::check::sendOption(), "TEXT");
const QCommandLineOption kCompose("compose", texts::check::composeOption(),
                                  "KANAL,FNUM,ANZAHL[,fuss]");
const QCommandLineOption kExpect("expect", texts::check::expectOption(), "REGEX");
const QCommandLineOption kMeasure("measure", texts::check::measureOption(), "CHANNELS");
const QCommandLineOption kCount("count", texts::check::countOption(), "N");
const QCommandLineOption kInterval("interval", texts::check::intervalOption(), "SECONDS");
const QCommandLineOption kMaker("maker", texts::check::makerOption(), "N");
const QCommandLineOption kLimits("limits", texts::check::limitsOption(), "CHANNEL:LOW..HIGH");
const QCommandLineOption kRepeat("repeat", texts::check::repeatOption(), "N");
const QCommandLineOption kStopOnFail("stop-on-fail", texts::check::stopOnFailOption());
const QCommandLineOption kTimeout("timeout", texts::check::timeoutOption(), "SECONDS");
const QCommandLineOption kWaitPort("wait-port", texts::check::waitPortOption(), "SECONDS");
const QCommandLineOption kReconnect("reconnect", texts::check::reconnectOption(), "SECONDS");
const QCommandLineOption kJson("json", texts::check::jsonOption());
const QCommandLineOption kJunit("junit", texts::check::junitOption(), "FILE");
const QCommandLineOption kCsv("csv", texts::check::csvOption(), "FILE");
const QCommandLineOption kProperty("property", texts::check::propertyOption(), "NAME=VALUE");
const QCommandLineOption kProgress("progress", texts::check::progressOption());
const QCommandLineOption kNoProgress("no-progress", texts::check::noProgressOption());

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
                              : texts::check::mistake(kProgram, commandLine.mistake());
        return options;
    };
    auto mistake = [&](const QString& what) {
        commandLine.refuse(what);
        return leave();
    };
    if (!commandLine.parse(arguments)) return leave();
    const QCommandLineParser& parser = commandLine.parser();
    const QStringList com = parser.values(kCom);
    if (com.isEmpty() == !parser.isSet(kSearch)) return mistake(texts::check::comOrSearch());
    if (com.size() > 1) return mistake(texts::check::givenOnce("--com"));
    if (!com.isEmpty()) {
        options.com = portNumber(com.first());
        if (options.com == 0)
            return mistake(
                texts::check::comNotAPort("--com \"" + CommandLine::visible(com.first()) + '"'));
    }
    for (const QCommandLineOption* once :
         {&kExamples, &kMeasure, &kCount, &kInterval, &kMaker, &kRepeat, &kTimeout, &kWaitPort,
          &kReconnect, &kJunit, &kCsv})
        if (parser.values(*once).size() > 1)
            return mistake(texts::check::givenOnce("--" + once->names().first()));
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
                return mistake(texts::check::expectFirst(CommandLine::visible(pattern)));
            if (lastExpect->has_value())
                return mistake(texts::check::expectTwice(CommandLine::visible(pattern), lastName));
            QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
            if (!expression.isValid())
                return mistake(texts::check::expectInvalid(CommandLine::visible(pattern),
                                                           expression.errorString()));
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
                return mistake(texts::check::composeForm("--compose \"" +
                                                         CommandLine::visible(action.given) + '"'));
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
            if (!n) return mistake(texts::check::wholeNumber(given(kCount), 1, 100000));
            m.count = int(*n);
        }
        if (parser.isSet(kInterval)) {
            const TypedValue s = seconds(parser.value(kInterval), 0, 86400,
                                         texts::check::secondsRange(0, 86400, 0.5));
            if (!s.value) return mistake(given(kInterval) + ": " + s.why + ".");
            m.interval = *s.value;
        }
        if (parser.isSet(kMaker)) {
            const auto n = wholeNumber(parser.value(kMaker), 1, ChannelRequest::kHighestMaker);
            if (!n)
                return mistake(
                    texts::check::makerRange(given(kMaker), ChannelRequest::kHighestMaker));
            m.maker = int(*n);
        }
    } else {
        for (const QCommandLineOption* option : {&kCount, &kInterval, &kMaker})
            if (parser.isSet(*option))
                return mistake(texts::check::goesWithMeasure("--" + option->names().first()));
    }

    for (const QString& value : parser.values(kLimits)) {
        const QString shown = "--limits \"" + CommandLine::visible(value) + "\"";
        // The last "..": a dot before it belongs to the lower limit ("1...2" is "1." and "2"),
        // which makes it no number, rather than a reversed range of 1 and .2.
        const qsizetype colon = value.indexOf(':');
        const qsizetype dots = value.lastIndexOf(QStringLiteral(".."));
        if (colon < 0 || dots < colon + 1) return mistake(texts::check::limitsForm(shown));
        const auto channel = wholeNumber(value.left(colon), 1, 99);
        if (!channel) return mistake(texts::check::limitsChannel(shown));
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
        if (!limits.any()) return mistake(texts::check::limitsNeeded(shown));
        if (const QString why = limits.check(); !why.isEmpty())
            return mistake(shown + ": " + why + ".");
        if (options.limits.contains(int(*channel)))
            return mistake(texts::check::limitsTwice(shown, int(*channel)));
        options.limits.insert(int(*channel), limits);
    }

    if (parser.isSet(kExamples) && parser.isSet(kNoExamples))
        return mistake(texts::check::eitherOr("--examples", "--no-examples"));
    if (parser.isSet(kNoExamples)) options.examples.clear();
    if (parser.isSet(kExamples)) {
        options.examples.clear();
        for (const QString& item : parser.value(kExamples).split(',')) {
            const auto n = wholeNumber(item.trimmed(), 1, 3);
            if (!n || options.examples.contains(int(*n)))
                return mistake(texts::check::examplesForm(given(kExamples)));
            options.examples << int(*n);
        }
    }
    if (parser.isSet(kRepeat)) {
        const auto n = wholeNumber(parser.value(kRepeat), 1, 100000);
        if (!n) return mistake(texts::check::wholeNumber(given(kRepeat), 1, 100000));
        options.repeat = int(*n);
    }
    const qint64 steps =
        options.repeat * (options.examples.size() + options.actions.size() +
                          channels * (options.measure ? options.measure->count : 0));
    if (steps > kMaxSteps) return mistake(texts::check::tooManySteps(steps, kMaxSteps));
    options.stopOnFail = parser.isSet(kStopOnFail);
    if (parser.isSet(kTimeout)) {
        const TypedValue s =
            seconds(parser.value(kTimeout), 0.1, 3600, texts::check::secondsRange(0.1, 3600, 10));
        if (!s.value) return mistake(given(kTimeout) + ": " + s.why + ".");
        options.timeout = *s.value;
    }
    if (parser.isSet(kWaitPort)) {
        if (options.com == 0) return mistake(texts::check::waitPortWithCom());
        const TypedValue s =
            seconds(parser.value(kWaitPort), 0, 3600, texts::check::secondsRange(0, 3600, 30));
        if (!s.value) return mistake(given(kWaitPort) + ": " + s.why + ".");
        options.waitPort = *s.value;
    }
    if (parser.isSet(kReconnect)) {
        const TypedValue s =
            seconds(parser.value(kReconnect), 0, 3600, texts::check::secondsRange(0, 3600, 30));
        if (!s.value) return mistake(given(kReconnect) + ": " + s.why + ".");
        options.reconnect = *s.value;
    }
    static const QRegularExpression propertyName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,63}$"));
    for (const QString& value : parser.values(kProperty)) {
        const qsizetype equals = value.indexOf('=');
        const QString name = value.left(equals);
        const QString shown = "--property \"" + CommandLine::visible(value) + "\"";
        if (equals < 0 || !propertyName.match(name).hasMatch())
            return mistake(texts::check::propertyForm(shown));
        if (kOwnProperties.contains(name)) return mistake(texts::check::propertyOwn(shown, name));
        for (const auto& [other, unused] : std::as_const(options.properties))
            if (other == name) return mistake(texts::check::propertyTwice(shown, name));
        options.properties.append({name, value.mid(equals + 1)});
    }
    if (parser.isSet(kProgress) && parser.isSet(kNoProgress))
        return mistake(texts::check::eitherOr("--progress", "--no-progress"));
    if (parser.isSet(kProgress)) options.progress = true;
    if (parser.isSet(kNoProgress)) options.progress = false;
    options.json = parser.isSet(kJson);
    options.junitPath = parser.value(kJunit);
    options.csvPath = parser.value(kCsv);
    for (const QCommandLineOption* file : {&kJunit, &kCsv})
        if (parser.isSet(*file) && parser.value(*file).isEmpty())
            return mistake(texts::check::takesFile("--" + file->names().first()));
    options.ports = commandLine.ports();
    options.systemPorts = commandLine.systemPorts();
    options.logPath = commandLine.logPath();
    return options;
}

texts::Reason CheckOptions::logOpenFailed(const QString& path, const QString& reason) {
    return texts::check::logOpenFailed(CommandLine::visibleBytes(QFile::encodeName(path)), reason);
}

texts::Reason CheckOptions::logWriteFailed(const QString& path, const QString& reason) {
    return texts::check::logWriteFailed(CommandLine::visibleBytes(QFile::encodeName(path)), reason);
}

texts::Reason CheckOptions::fileOpenFailed(const QString& option, const QString& path,
                                           const QString& reason) {
    return texts::check::fileOpenFailed(option, CommandLine::visibleBytes(QFile::encodeName(path)),
                                        reason);
}

texts::Reason CheckOptions::fileWriteFailed(const QString& option, const QString& path,
                                            const QString& reason) {
    return texts::check::fileWriteFailed(option, CommandLine::visibleBytes(QFile::encodeName(path)),
                                         reason);
}
