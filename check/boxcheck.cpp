#include "boxcheck.h"

#include "box/boxlogic.h"
#include "check/watchedport.h"
#include "commands/klartext.h"
#include "link/clock.h"
#include "link/comport.h"
#include "link/formstate.h"
#include "link/portdirectory.h"
#include "measure/channelrequest.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <algorithm>
#include <utility>

namespace {
// What the window shows for a reply when the box did not deliver: a time-out marker or an
// error code.
bool isFailureText(const QString& text) {
    return text == texts::wrongInput() || text == texts::makerUnknown() ||
           text == texts::deviceTimedOut();
}

// A step whose reply the window decodes into an error or a time-out fails with that text.
void failOnErrorReply(CheckStep& step, const QString& format) {
    const QString decoded = KlarText(step.reply, format);
    if (!step.ok || !isFailureText(decoded)) return;
    step.ok = false;
    step.why = decoded;
}

// The command text as the user gave it, for a message.
QString quoted(const QString& text) {
    return '"' + text + '"';
}

// How long the check listens after a step for a reply that comes late: twice as long as the
// slowest reply took so far. A box that answers each command later than the identification
// waits gets every reply one command late; the replies then keep the spacing of the commands,
// and the step's own reply comes within the time the slowest exchange before it took.
constexpr double kMinListen = 0.02;
constexpr double kMaxListen = 3.0; // as long as an example waits for its reply

// A message as one line, for a reason.
QString oneLine(const CheckMessage& m) {
    QString line = m.text;
    line.replace(CR, QLatin1Char(' '));
    line = line.simplified();
    QString detail = m.detail;
    detail.replace(CR, QLatin1Char(' '));
    if (!detail.trimmed().isEmpty()) line += " [" + detail.simplified() + "]";
    return line;
}

QString number(double value) {
    return QString::number(value, 'g', 12);
}

// "12.3..13", "..13", "12.3..": limits as --limits takes them.
QString limitsText(const Limits& limits) {
    return (limits.lower ? number(*limits.lower) : QString()) + QStringLiteral("..") +
           (limits.upper ? number(*limits.upper) : QString());
}

// Waits for `seconds`, as a click's wait does: the event loop runs, and an interrupted check
// does not wait.
void pause(Exchange& exchange, double seconds) {
    if (seconds > 0) exchange.Wait(float(seconds));
}
} // namespace

int channelAsked(const QString& command, const QString& boxMode) {
    const auto digits = [](QStringView s) {
        if (s.isEmpty()) return false;
        for (const QChar c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    int channel = 0;
    if (boxMode == BoxModes::WithoutCr) {
        if (command.size() == 1 && digits(command)) channel = command.toInt();
        return channel <= 9 ? channel : 0;
    }
    if (!command.endsWith(CR)) return 0;
    const QStringView line = QStringView(command).chopped(1);
    if (boxMode == BoxModes::WithCr) {
        if (line.size() <= 2 && digits(line)) channel = line.toInt();
    } else if (boxMode == BoxModes::Zelk) {
        // 1 CC 111 F MMM NNN; maker 0 asks for the firmware
        if (line.size() == 13 && digits(line) && line[0] == u'1' && line.mid(3, 3) == u"111" &&
            line.mid(7, 3) != u"000")
            channel = line.mid(1, 2).toInt();
    }
    return channel >= 1 && channel <= 99 ? channel : 0;
}

void CheckResult::conclude() {
    QString error;
    QString failure;
    const auto note = [](QString& first, const QString& why) {
        if (first.isEmpty()) first = why;
    };
    if (connectCouldNotTest) note(error, connectWhy);
    if (!connected && !connectWhy.isEmpty()) note(failure, connectWhy);
    if (!connected && connectWhy.isEmpty() && steps.isEmpty()) note(failure, "no box");
    for (const CheckStep& s : std::as_const(steps)) {
        if (s.ok) continue;
        note(s.couldNotTest ? error : failure, s.name + ": " + s.why);
    }
    for (const CheckError& e : std::as_const(errors))
        note(e.couldNotTest ? error : failure, e.text);
    outcome = !error.isEmpty()     ? Outcome::Error
              : !failure.isEmpty() ? Outcome::Fail
                                   : Outcome::Pass;
    why = !error.isEmpty() ? error : failure;
}

BoxCheck::BoxCheck(ComPort& port, const PortDirectory& directory, const Clock& clock,
                   CheckMessages::Told told)
    : m_port(port), m_directory(directory), m_clock(clock), m_told(std::move(told)) {}

CheckResult BoxCheck::run(int16_t com, const QList<CheckAction>& actions) {
    CheckOptions options;
    options.com = com;
    options.actions = actions;
    return run(options);
}

CheckResult BoxCheck::run(const CheckOptions& options) {
    const int16_t com = options.com;
    const double begin = m_clock.seconds();
    CheckResult result;
    result.started = QDateTime::currentDateTime();
    result.properties = options.properties;
    for (auto it = options.limits.cbegin(); it != options.limits.cend(); ++it)
        result.measurements.setLimits(it.key(), it.value());
    const auto finish = [&] {
        result.durationMs = (m_clock.seconds() - begin) * 1000;
        result.conclude();
        return result;
    };

    // The state the window's start-up leaves.
    FormState state;
    state.setStartUpValues();
    CheckView view;
    CheckMessages messages(m_told);
    WatchedPort port(m_port);
    CheckPortList ports(port, m_directory, messages, view, m_told);
    BoxLogic box(state, {port, m_directory, messages, m_clock}, {view, view, ports, view, view});
    QObject::connect(&box.connection(), &Connection::changed,
                     [&view](const ConnectionState& shown) { view.record(shown); });

    const auto interruptedError = [&] {
        result.errors << CheckError{QStringLiteral("Signal"), m_interrupted, true};
    };
    // Interrupted before it began: nothing is opened or sent.
    if (!m_interrupted.isEmpty()) {
        if (com > 0) {
            result.port = com;
            result.device = m_directory.deviceName(com);
        }
        result.connectWhy = m_interrupted;
        result.connectCouldNotTest = true;
        interruptedError();
        return finish();
    }
    m_box = &box;
    m_messages = &messages;
    view.port = com > 0 ? texts::portEntry(com) : texts::searchEntry();

    // A port that is not there yet, or that another program holds, is tried again until it
    // opens or the time is up; only then does the connection begin, with its messages.
    if (com > 0 && options.waitPort > 0) {
        const double until = m_clock.seconds() + options.waitPort;
        while (m_interrupted.isEmpty()) {
            port.setCommPort(com);
            const int error = port.open();
            if (error == ComPort::NoError) {
                port.close();
                break;
            }
            const bool mayCome = error == ComPort::PortNotFound || error == ComPort::PortInUse ||
                                 error == ComPort::CannotOpen;
            if (!mayCome || m_clock.seconds() >= until) break;
            pause(box.exchange(), std::min(0.25, until - m_clock.seconds()));
        }
    }

    const double connectStart = m_clock.seconds();
    if (m_interrupted.isEmpty()) box.connector().Verbinden_Click();
    result.connectMs = (m_clock.seconds() - connectStart) * 1000;
    result.connected = m_port.isOpen();
    result.mode = state.BoxMode;
    if (result.connected || com > 0) {
        result.port = result.connected ? m_port.commPort() : com;
        result.device = m_directory.deviceName(result.port);
    }
    if (result.connected) {
        result.box = state.BoxIdent;
        result.format = state.BoxFormat;
    } else if (!m_interrupted.isEmpty()) {
        result.connectWhy = m_interrupted;
        result.connectCouldNotTest = true;
    } else if (com > 0 && port.lastOpenError(com) != ComPort::NoError) {
        // The port could not be used: missing, held by another program, no serial port.
        result.connectCouldNotTest = true;
        result.connectWhy = messages.shown.isEmpty()
                                ? QStringLiteral("Com %1 could not be opened").arg(com)
                                : oneLine(messages.shown.last());
    } else {
        result.connectWhy = com > 0 ? QStringLiteral("no box answered on Com %1").arg(com)
                                    : QStringLiteral("no box was found on any port");
    }

    const float wait = float(options.timeout.value_or(3.0));
    // One exchange: what it sent, what came, how long it took.
    auto exchange = [&](const QString& name, const QString& command,
                        const std::function<void()>& act) {
        CheckStep step;
        step.name = name;
        step.command = command;
        step.started = QDateTime::currentDateTime();
        const double start = m_clock.seconds();
        act();
        step.ms = (m_clock.seconds() - start) * 1000;
        step.reply = state.Response;
        step.lineEnd = state.ResponseComplete;
        if (!m_interrupted.isEmpty())
            step.why = QStringLiteral("interrupted");
        else if (box.exchange().portLost())
            step.why = QStringLiteral("the port was lost");
        else if (!step.lineEnd || step.reply.isEmpty())
            step.why = QStringLiteral("no reply");
        step.couldNotTest = !step.why.isEmpty() && step.why != QLatin1String("no reply");
        step.ok = step.why.isEmpty();
        return step;
    };
    // A reply that the window decodes into an error or a time-out fails the step with that
    // text, unless the step expects a reply like it; an expectation not met fails it.
    auto judgeReply = [&](CheckStep& step, const std::optional<QRegularExpression>& expect) {
        if (!step.ok) return;
        if (!expect) {
            failOnErrorReply(step, state.BoxFormat);
            return;
        }
        if (expect->match(step.reply).hasMatch()) return;
        step.ok = false;
        step.why = "the reply does not match --expect " +
                   quoted(expect->pattern().mid(5).chopped(3)); // as given: without \A(?: )\z
    };
    // A reply to a command that asks a channel is that channel's reading: counted in its
    // statistics, and outside its limits it fails the step.
    auto takeReading = [&](CheckStep& step, int channel) {
        if (channel == 0 || step.couldNotTest) return;
        Reading reading = readReply(step.reply, state.BoxFormat);
        reading.at = step.started.toUTC();
        reading.channel = channel;
        step.verdict = result.measurements.add(reading);
        if (step.verdict == Verdict::Outside && step.ok) {
            step.ok = false;
            step.why =
                QStringLiteral("%1 is outside the limits %2 of channel %3")
                    .arg(number(*reading.value), limitsText(result.measurements.limits(channel)))
                    .arg(channel);
        }
        step.reading = reading;
    };
    // After a step and before the next one is sent: bytes that come now are a late reply,
    // which would otherwise pass for the next step's. They fail the step before them.
    auto listenAfter = [&](CheckStep& step) {
        if (!m_interrupted.isEmpty() || box.exchange().portLost() || !m_port.isOpen()) return;
        const double slowest = box.exchange().slowestReply();
        box.exchange().Wait(float(std::clamp(2 * slowest, kMinListen, kMaxListen)));
        if (view.late.isEmpty()) return;
        const QString late = "late reply: " + quoted(std::exchange(view.late, {}));
        step.why = step.ok ? late : step.why + "; " + late;
        step.ok = false;
    };
    view.late.clear();

    const auto goOn = [&] {
        return result.connected && !box.exchange().portLost() && m_interrupted.isEmpty();
    };
    // What can be asked of this box, found out once before the first round.
    QList<const CheckAction*> actions;
    QList<int> channels;
    if (goOn()) {
        for (const CheckAction& action : options.actions) {
            if (action.kind == CheckAction::Compose && !view.shown().composerShown) {
                const QString error = "--compose " + quoted(action.given) +
                                      ": the composer is there for a Zelk box " +
                                      "only, and the box on Com " + QString::number(result.port) +
                                      " is \"" + state.BoxMode + "\"; nothing was sent.";
                result.errors << CheckError{"--compose " + action.given, error, false};
                if (m_told) m_told({QString(), error, QString(), 0, 0});
                continue;
            }
            actions << &action;
        }
        if (options.measure) {
            const ChannelList list = ChannelList::parse(options.measure->channels, state.BoxMode);
            if (list.ok()) {
                channels = list.channels;
            } else {
                const QString error = "--measure " + quoted(options.measure->channels) + ": " +
                                      list.error + "; nothing was asked.";
                result.errors << CheckError{"--measure " + options.measure->channels, error, false};
                if (m_told) m_told({QString(), error, QString(), 0, 0});
            }
        }
    }
    const qsizetype total =
        options.repeat * (options.examples.size() + actions.size() +
                          channels.size() * (options.measure ? options.measure->count : 0));
    bool halted = options.stopOnFail && !result.errors.isEmpty();
    // Takes the step into the result; false when the check is to stop after it.
    auto done = [&](CheckStep& step) {
        result.steps << step;
        if (m_stepDone) m_stepDone(result.steps.last(), result.steps.size(), total);
        if (!step.ok && options.stopOnFail) halted = true;
        return !halted && goOn();
    };

    for (int round = 1; round <= options.repeat && goOn() && !halted; ++round) {
        const QString suffix = options.repeat > 1
                                   ? QStringLiteral(" [Runde %1/%2]").arg(round).arg(options.repeat)
                                   : QString();
        const QString commands[] = {state.ExampleCommand1, state.ExampleCommand2,
                                    state.ExampleCommand3};
        bool more = true;
        for (const int example : options.examples) {
            const int i = example - 1;
            QString caption = view.shown().exampleCaptions.at(i);
            if (caption.endsWith(':')) caption.chop(1);
            const QString name = QStringLiteral("Beispiel %1: ").arg(example) + caption + suffix;
            QString shown; // what the example's result shows after the click
            CheckStep step = exchange(name, commands[i], [&] {
                if (!options.timeout) {
                    box.examples().Anf_Click(i);
                    shown = view.shown().exampleResults.at(i);
                    return;
                }
                // As the button does, with the bench's wait.
                box.exchange().Wait4Com(commands[i], wait);
                if (!box.exchange().portLost()) shown = KlarText(state.Response, state.BoxFormat);
            });
            step.text = shown;
            judgeReply(step, std::nullopt);
            takeReading(step, channelAsked(commands[i], state.BoxMode));
            listenAfter(step);
            if (!(more = done(step))) break;
        }
        for (const CheckAction* action : std::as_const(actions)) {
            if (!more) break;
            if (action->kind == CheckAction::Send) {
                view.sendLine = action->line;
                CheckStep step =
                    exchange("--send " + action->given + suffix, action->line + CR, [&] {
                        if (!options.timeout) {
                            int16_t enter = 13;
                            return box.sendLine().Sendepuffer_KeyPress(enter);
                        }
                        box.exchange().Wait4Com(action->line + CR, wait);
                        view.lastReply = state.Response;
                    });
                step.text = view.lastReply;
                judgeReply(step, action->expect);
                takeReading(step, channelAsked(step.command, state.BoxMode));
                listenAfter(step);
                more = done(step);
                continue;
            }
            // Typed into the three boxes one after the other: each change is normalised.
            Composer& composer = box.composer();
            view.fields[ComposerFields::Kanal] = action->fields[0];
            composer.Kanal_Change();
            view.fields[ComposerFields::FNum] = action->fields[1];
            composer.FNum_Change();
            view.fields[ComposerFields::Anzahl] = action->fields[2];
            composer.Anzahl_Change();
            view.foot = action->footSwitch;
            const QString command = composer.command() + CR;
            CheckStep step = exchange("--compose " + action->given + suffix, command, [&] {
                if (!options.timeout) return composer.Command1_Click();
                box.exchange().Wait4Com(command, wait);
                view.lastReply = state.Response;
            });
            step.text = view.lastReply;
            judgeReply(step, action->expect);
            takeReading(step, channelAsked(command, state.BoxMode));
            listenAfter(step);
            more = done(step);
        }
        if (!options.measure || channels.isEmpty()) continue;
        const CheckMeasure& measure = *options.measure;
        for (int reading = 1; reading <= measure.count && more; ++reading) {
            const double roundStart = m_clock.seconds();
            for (const int channel : std::as_const(channels)) {
                const QString command =
                    ChannelRequest::command(state.BoxMode, channel, measure.maker);
                const QString name =
                    QStringLiteral("Kanal %1 #%2").arg(channel).arg(reading) + suffix;
                CheckStep step =
                    exchange(name, command, [&] { box.exchange().Wait4Com(command, wait); });
                step.text = step.reply;
                judgeReply(step, measure.expect);
                takeReading(step, channel);
                // A reply that holds no reading fails a step that asks for one.
                if (step.ok && !measure.expect && step.reading && !step.reading->ok()) {
                    step.ok = false;
                    step.why = step.reading->error;
                }
                listenAfter(step);
                if (!(more = done(step))) break;
            }
            if (!more || reading == measure.count) continue;
            pause(box.exchange(), roundStart + measure.interval - m_clock.seconds());
            // What came during the pause came late for the step before it, not for the next.
            if (!view.late.isEmpty()) {
                CheckStep& last = result.steps.last();
                const QString late = "late reply: " + quoted(std::exchange(view.late, {}));
                last.why = last.ok ? late : last.why + "; " + late;
                last.ok = false;
                if (options.stopOnFail) more = false, halted = true;
            }
        }
    }
    if (box.exchange().portLost()) result.connected = false;

    if (!m_interrupted.isEmpty()) interruptedError();
    result.messages = messages.shown;

    // Leaves as the window's Verbinden does, so that the port is free at once.
    if (m_port.isOpen()) box.connector().Verbinden_Click();
    m_box = nullptr;
    m_messages = nullptr;
    return finish();
}

void BoxCheck::interrupt(const QString& why) {
    if (!m_interrupted.isEmpty()) return;
    m_interrupted = why;
    if (!m_box) return;
    m_messages->silence();
    m_box->exchange().shutDown();
    // A port behind the network that is being connected gives up now, not at its time-out.
    if (!m_port.isOpen()) m_port.close();
}
