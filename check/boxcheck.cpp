#include "boxcheck.h"

#include "box/boxlogic.h"
#include "check/watchedport.h"
#include "commands/klartext.h"
#include "link/clock.h"
#include "link/comport.h"
#include "link/formstate.h"
#include "link/portdirectory.h"
#include "measure/channelrequest.h"
#include "measure/measurerun.h"
#include "measure/receivetap.h"
#include "texts/chars.h"
#include "texts/texts.h"

#include <QEventLoop>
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
    step.why = texts::Reason::same(decoded);
}

// Lines as the box sent them, for a step that fails for them.
QString asSent(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + CR + LF;
    return text;
}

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

// Waits for `seconds`, as a click's wait does: the event loop runs, and an interrupted check
// does not wait.
void pause(Exchange& exchange, double seconds) {
    if (seconds > 0) exchange.Wait(float(seconds));
}
} // namespace

void CheckResult::conclude() {
    texts::Reason error;
    texts::Reason failure;
    const auto note = [](texts::Reason& first, const texts::Reason& why) {
        if (first.isEmpty()) first = why;
    };
    if (connectCouldNotTest) note(error, connectWhy);
    if (!connected && !connectWhy.isEmpty()) note(failure, connectWhy);
    if (!connected && connectWhy.isEmpty() && steps.isEmpty()) note(failure, texts::check::noBox());
    for (const CheckStep& s : std::as_const(steps)) {
        if (s.ok) continue;
        note(s.couldNotTest ? error : failure, s.why.named(s.name));
    }
    for (const CheckError& e : std::as_const(errors))
        note(e.couldNotTest ? error : failure, e.text);
    outcome = !error.isEmpty()     ? Outcome::Error
              : !failure.isEmpty() ? Outcome::Fail
                                   : Outcome::Pass;
    why = !error.isEmpty() ? error : failure;
}

// One check as it runs: the window's box logic with the check's stand-ins for the controls, the
// measurement beside it, and what the check found.
class BoxCheck::Session {
  public:
    Session(BoxCheck& check, const CheckOptions& options, CheckResult& result);

    void run();
    // Ends the check as soon as it can (BoxCheck::interrupt).
    void interrupt();

  private:
    // Tries a port that is not there yet, or that another program holds, until it opens or the
    // time is up; only then does the connection begin, with its messages.
    void waitForPort();
    // Connects (or searches) as Verbinden does, and notes what came of it.
    void connect();
    // What can be asked of this box, found out once before the first round.
    void prepare();
    // One round of the steps after connecting; false when the check is to stop.
    bool round(int round);
    bool examples(const QString& suffix);
    bool actions(const QString& suffix);
    bool measure(const QString& suffix);

    // One exchange: what it sent, what came, how long it took.
    CheckStep exchange(const QString& name, const QString& command,
                       const std::function<void()>& act);
    // A reply that the window decodes into an error or a time-out fails the step with that
    // text, unless the step expects a reply like it; an expectation not met fails it.
    void judgeReply(CheckStep& step, const std::optional<QRegularExpression>& expect) const;
    // A reply to a command that asks a channel is that channel's reading: counted in its
    // statistics, and outside its limits it fails the step.
    void takeReading(CheckStep& step, int channel);
    // Fails a step for what came late: after its reply, or after it and before the next step.
    static void late(CheckStep& step, const QString& text);
    // After a step: what came behind its reply, and a reply of an earlier command that may
    // still be on its way (ReplyTiming).
    void listenAfter(CheckStep& step);
    // What came while no command waited since the last step belongs to that step.
    void lateSinceLastStep();
    // Takes the step into the result; false when the check is to stop after it.
    bool done(CheckStep& step);
    // When the connection reports the port lost: notes when, for the gap.
    void noteLoss(const ConnectionState& shown);
    // With --reconnect, after the port was lost: waits for its device to come back, connects
    // again and notes the gap. True when the box is connected again and the check goes on.
    bool regained();
    // The part of --measure that is still to be asked, `reported` of its readings reported:
    // the rest of the round that was cut off first, then the rounds after it. False when
    // nothing is left. roundsBefore: the rounds before the part, for the steps' names.
    bool measureLeft(qint64 reported, qint64& roundsBefore);
    bool goOn();
    bool interrupted() const { return !m_check.m_interrupted.isEmpty(); }
    // The reason a step fails for, limits as --limits gives them.
    texts::Reason outside(double value, int channel) const;

    BoxCheck& m_check;
    const CheckOptions& m_options;
    CheckResult& m_result;
    FormState m_state; // as the window's start-up leaves it
    CheckView m_view;
    CheckMessages m_messages;
    WatchedPort m_port;
    CheckPortList m_ports;
    ReceiveTap m_received;
    BoxLogic m_box;
    MeasureRun m_run;
    float m_wait;    // how long a step waits for its reply
    QString m_after; // what came behind the last exchange's reply, in its wait
    QList<const CheckAction*> m_actions;
    QList<int> m_channels;
    qsizetype m_total = 0;
    bool m_halted = false;
    // The loss of the port not yet waited for, and the clock's seconds when it came.
    std::optional<CheckGap> m_lost;
    double m_lostSeconds = 0;
    bool m_lostShown = false; // the connection shows the port lost
};

BoxCheck::Session::Session(BoxCheck& check, const CheckOptions& options, CheckResult& result)
    : m_check(check), m_options(options), m_result(result), m_messages(check.m_told),
      m_port(check.m_port), m_ports(m_port, check.m_directory, m_messages, m_view, check.m_told),
      m_received(m_view), m_box(m_state, {m_port, check.m_directory, m_messages, check.m_clock},
                                {m_view, m_view, m_ports, m_received, m_view}),
      m_run(m_box.exchange(), m_state, check.m_clock),
      m_wait(float(options.timeout.value_or(3.0))) {
    m_state.setStartUpValues();
    QObject::connect(&m_box.connection(), &Connection::changed,
                     [this](const ConnectionState& shown) { m_view.record(shown); });
    QObject::connect(&m_box.connection(), &Connection::changed,
                     [this](const ConnectionState& shown) { noteLoss(shown); });
    m_received.setListener([this](const QString& text) { m_run.heard(text); });
    for (auto it = options.limits.cbegin(); it != options.limits.cend(); ++it)
        m_run.measurements().setLimits(it.key(), it.value());
}

void BoxCheck::Session::interrupt() {
    m_messages.silence();
    m_box.exchange().shutDown();
    m_run.stop();
    // A port behind the network that is being connected gives up now, not at its time-out.
    if (!m_check.m_port.isOpen()) m_check.m_port.close();
}

void BoxCheck::Session::run() {
    m_view.port = m_options.com > 0 ? texts::portEntry(m_options.com) : texts::searchEntry();
    if (m_options.com > 0 && m_options.waitPort > 0) waitForPort();
    connect();
    prepare();
    for (int r = 1; r <= m_options.repeat && goOn() && !m_halted; ++r)
        if (!round(r)) break;
    if (m_box.exchange().portLost()) m_result.connected = false;
    m_result.measurements = m_run.measurements();
    if (interrupted())
        m_result.errors << CheckError{QStringLiteral("Signal"), m_check.m_interrupted, true};
    m_result.messages = m_messages.shown;
    // Leaves as the window's Verbinden does, so that the port is free at once.
    if (m_check.m_port.isOpen()) m_box.connector().Verbinden_Click();
}

void BoxCheck::Session::waitForPort() {
    const Clock& clock = m_check.m_clock;
    const double until = clock.seconds() + m_options.waitPort;
    while (!interrupted()) {
        m_port.setCommPort(m_options.com);
        const int error = m_port.open();
        if (error == ComPort::NoError) {
            m_port.close();
            return;
        }
        const bool mayCome = error == ComPort::PortNotFound || error == ComPort::PortInUse ||
                             error == ComPort::CannotOpen;
        if (!mayCome || clock.seconds() >= until) return;
        pause(m_box.exchange(), std::min(0.25, until - clock.seconds()));
    }
}

void BoxCheck::Session::connect() {
    const int16_t com = m_options.com;
    const Clock& clock = m_check.m_clock;
    const double start = clock.seconds();
    if (!interrupted()) m_box.connector().Verbinden_Click();
    m_result.connectMs = (clock.seconds() - start) * 1000;
    m_result.connected = m_check.m_port.isOpen();
    m_result.mode = m_state.BoxMode;
    if (m_result.connected || com > 0) {
        m_result.port = m_result.connected ? m_check.m_port.commPort() : com;
        m_result.device = m_check.m_directory.deviceName(m_result.port);
    }
    if (m_result.connected) {
        m_result.box = m_state.BoxIdent;
        m_result.format = m_state.BoxFormat;
    } else if (interrupted()) {
        m_result.connectWhy = m_check.m_interrupted;
        m_result.connectCouldNotTest = true;
    } else if (com > 0 && m_port.lastOpenError(com) != ComPort::NoError) {
        // The port could not be used: missing, held by another program, no serial port.
        m_result.connectCouldNotTest = true;
        m_result.connectWhy = m_messages.shown.isEmpty()
                                  ? texts::check::portNotOpened(com)
                                  : texts::Reason::same(oneLine(m_messages.shown.last()));
    } else {
        m_result.connectWhy =
            com > 0 ? texts::check::noBoxOnPort(com) : texts::check::noBoxOnAnyPort();
    }
    m_view.late.clear();
}

bool BoxCheck::Session::goOn() {
    return m_result.connected && !m_box.exchange().portLost() && !interrupted();
}

void BoxCheck::Session::prepare() {
    if (goOn()) {
        for (const CheckAction& action : m_options.actions) {
            if (action.kind == CheckAction::Compose && !m_view.shown().composerShown) {
                const texts::Reason error =
                    texts::check::composeNotForBox(action.given, m_result.port, m_state.BoxMode);
                m_result.errors << CheckError{"--compose " + action.given, error, false};
                if (m_check.m_told) m_check.m_told({QString(), error.text, QString(), 0, 0});
                continue;
            }
            m_actions << &action;
        }
        if (m_options.measure) {
            const ChannelList list =
                ChannelList::parse(m_options.measure->channels, m_state.BoxMode);
            if (list.ok()) {
                m_channels = list.channels;
            } else {
                const texts::Reason error =
                    texts::check::measureNotForBox(m_options.measure->channels, list.error);
                m_result.errors << CheckError{"--measure " + m_options.measure->channels, error,
                                              false};
                if (m_check.m_told) m_check.m_told({QString(), error.text, QString(), 0, 0});
            }
        }
    }
    m_total =
        m_options.repeat * (m_options.examples.size() + m_actions.size() +
                            m_channels.size() * (m_options.measure ? m_options.measure->count : 0));
    m_halted = m_options.stopOnFail && !m_result.errors.isEmpty();
}

bool BoxCheck::Session::round(int round) {
    const QString suffix = m_options.repeat > 1
                               ? QStringLiteral(" [Runde %1/%2]").arg(round).arg(m_options.repeat)
                               : QString();
    return examples(suffix) && actions(suffix) && measure(suffix);
}

bool BoxCheck::Session::examples(const QString& suffix) {
    const QString commands[] = {m_state.ExampleCommand1, m_state.ExampleCommand2,
                                m_state.ExampleCommand3};
    for (const int example : m_options.examples) {
        const int i = example - 1;
        QString caption = m_view.shown().exampleCaptions.at(i);
        if (caption.endsWith(':')) caption.chop(1);
        const QString name = QStringLiteral("Beispiel %1: ").arg(example) + caption + suffix;
        QString shown; // what the example's result shows after the click
        CheckStep step = exchange(name, commands[i], [&] {
            if (!m_options.timeout) {
                m_box.examples().Anf_Click(i);
                shown = m_view.shown().exampleResults.at(i);
                return;
            }
            // As the button does, with the bench's wait.
            m_box.exchange().Wait4Com(commands[i], m_wait);
            if (!m_box.exchange().portLost()) shown = KlarText(m_state.Response, m_state.BoxFormat);
        });
        step.text = shown;
        judgeReply(step, std::nullopt);
        takeReading(step, ChannelRequest::channelAsked(commands[i], m_state.BoxMode));
        listenAfter(step);
        if (!done(step) && !regained()) return false;
    }
    return true;
}

bool BoxCheck::Session::actions(const QString& suffix) {
    for (const CheckAction* action : std::as_const(m_actions)) {
        QString command;
        std::function<void()> act;
        if (action->kind == CheckAction::Send) {
            m_view.sendLine = action->line;
            command = action->line + CR;
            act = [&] {
                if (!m_options.timeout) {
                    int16_t enter = 13;
                    return m_box.sendLine().Sendepuffer_KeyPress(enter);
                }
                m_box.exchange().Wait4Com(command, m_wait);
                m_view.lastReply = m_state.Response;
            };
        } else {
            // Typed into the three boxes one after the other: each change is normalised.
            Composer& composer = m_box.composer();
            m_view.fields[ComposerFields::Kanal] = action->fields[0];
            composer.Kanal_Change();
            m_view.fields[ComposerFields::FNum] = action->fields[1];
            composer.FNum_Change();
            m_view.fields[ComposerFields::Anzahl] = action->fields[2];
            composer.Anzahl_Change();
            m_view.foot = action->footSwitch;
            command = composer.command() + CR;
            act = [&] {
                if (!m_options.timeout) return composer.Command1_Click();
                m_box.exchange().Wait4Com(command, m_wait);
                m_view.lastReply = m_state.Response;
            };
        }
        const QString kind = action->kind == CheckAction::Send ? "--send " : "--compose ";
        CheckStep step = exchange(kind + action->given + suffix, command, act);
        step.text = m_view.lastReply;
        judgeReply(step, action->expect);
        takeReading(step, ChannelRequest::channelAsked(command, m_state.BoxMode));
        listenAfter(step);
        if (!done(step) && !regained()) return false;
    }
    return true;
}

bool BoxCheck::Session::measure(const QString& suffix) {
    if (!m_options.measure || m_channels.isEmpty()) return true;
    const CheckMeasure& measure = *m_options.measure;
    m_run.setInterval(std::chrono::milliseconds(qRound64(measure.interval * 1000)));
    m_run.setMaker(measure.maker);
    m_run.setWait(m_wait);
    bool more = true;
    // The request on its way, for a step that the port's loss or an interruption ends.
    std::optional<CheckStep> asked;
    QEventLoop loop;
    qint64 reported = 0;     // steps reported, of all that --measure asks for
    qint64 roundsBefore = 0; // rounds before those the run asks now, after a loss
    bool lost = false;
    const auto name = [&](int channel, qint64 reading) {
        return QStringLiteral("Kanal %1 #%2").arg(channel).arg(roundsBefore + reading) + suffix;
    };
    const QMetaObject::Connection connections[] = {
        QObject::connect(&m_run, &MeasureRun::asking,
                         [&](int channel) {
                             // What the box sent meanwhile the run hears too, and tells with
                             // the step.
                             m_view.late.clear();
                             asked = CheckStep();
                             asked->name = name(channel, m_run.round());
                             asked->command =
                                 ChannelRequest::command(m_state.BoxMode, channel, measure.maker);
                             asked->started = QDateTime::currentDateTime();
                         }),
        QObject::connect(&m_run, &MeasureRun::stepDone,
                         [&](const RunStep& s) {
                             asked.reset();
                             ++reported;
                             CheckStep step;
                             step.name = name(s.channel, s.round);
                             step.command = s.command;
                             step.reply = s.reply;
                             step.text = s.reply;
                             step.lineEnd = s.lineEnd;
                             step.ms = s.ms;
                             step.started = s.started.toLocalTime();
                             step.ok = s.lineEnd && !s.reply.isEmpty();
                             if (!step.ok) step.why = texts::check::noReply();
                             judgeReply(step, measure.expect);
                             step.reading = s.reading;
                             step.verdict = s.verdict;
                             if (step.ok && s.verdict == Verdict::Outside) {
                                 step.ok = false;
                                 step.why = outside(*s.reading.value, s.channel);
                             }
                             // A reply that holds no reading fails a step that asks for one.
                             if (step.ok && !measure.expect && !s.reading.ok()) {
                                 step.ok = false;
                                 step.why = texts::Reason::same(s.reading.error);
                             }
                             // What came since the step before, and another channel's line
                             // before the reply, came late for the step before; a line behind
                             // the reply, for this one.
                             if (!s.before.isEmpty() && !m_result.steps.isEmpty())
                                 late(m_result.steps.last(), asSent(s.before));
                             if (!s.after.isEmpty()) late(step, asSent(s.after));
                             if (!done(step)) {
                                 more = false;
                                 m_run.stop();
                             }
                         }),
        QObject::connect(&m_run, &MeasureRun::stopped,
                         [&](MeasureRun::End end) {
                             if (asked && (end == MeasureRun::End::PortLost || interrupted())) {
                                 asked->why = interrupted() ? texts::check::interrupted()
                                                            : texts::check::portLost();
                                 asked->couldNotTest = true;
                                 ++reported;
                                 done(*asked);
                             }
                             lost = end == MeasureRun::End::PortLost;
                             if (end != MeasureRun::End::Done) more = false;
                             loop.quit();
                         }),
    };
    lateSinceLastStep();
    // After a loss, with the box back, the run goes on with what it has not asked yet.
    while (measureLeft(reported, roundsBefore) && m_run.start()) {
        loop.exec();
        if (!more && !(lost && regained())) break;
        more = true;
    }
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    m_view.late.clear();
    if (const QStringList stray = m_run.takeStray(); !stray.isEmpty() && !m_result.steps.isEmpty())
        late(m_result.steps.last(), asSent(stray));
    return more && goOn() && !m_halted;
}

CheckStep BoxCheck::Session::exchange(const QString& name, const QString& command,
                                      const std::function<void()>& act) {
    lateSinceLastStep();
    CheckStep step;
    step.name = name;
    step.command = command;
    step.started = QDateTime::currentDateTime();
    const Clock& clock = m_check.m_clock;
    const double start = clock.seconds();
    const quint64 before = m_box.exchange().exchanges();
    act();
    step.ms = (clock.seconds() - start) * 1000;
    step.reply = m_state.Response;
    step.lineEnd = m_state.ResponseComplete;
    m_after =
        m_box.exchange().exchanges() == before + 1 ? m_box.exchange().afterFirstLine() : QString();
    if (interrupted())
        step.why = texts::check::interrupted();
    else if (m_box.exchange().portLost())
        step.why = texts::check::portLost();
    else if (!step.lineEnd || step.reply.isEmpty())
        step.why = texts::check::noReply();
    step.couldNotTest = !step.why.isEmpty() && step.why != texts::check::noReply();
    step.ok = step.why.isEmpty();
    return step;
}

void BoxCheck::Session::judgeReply(CheckStep& step,
                                   const std::optional<QRegularExpression>& expect) const {
    if (!step.ok) return;
    if (!expect) {
        failOnErrorReply(step, m_state.BoxFormat);
        return;
    }
    if (expect->match(step.reply).hasMatch()) return;
    step.ok = false;
    // As given: without \A(?: )\z.
    step.why = texts::check::expectNotMet(expect->pattern().mid(5).chopped(3));
}

void BoxCheck::Session::takeReading(CheckStep& step, int channel) {
    if (channel == 0 || step.couldNotTest) return;
    Reading reading = readReply(step.reply, m_state.BoxFormat);
    // A reply that names another channel is that channel's, come late: no reading of this one.
    if (const int named = leadingChannel(step.reply); named != 0 && named != channel) {
        reading.value.reset();
        reading.unit.clear();
        reading.error = texts::lateReply();
        late(step, step.reply);
    }
    reading.at = step.started.toUTC();
    reading.channel = channel;
    step.verdict = m_run.take(reading);
    if (step.verdict == Verdict::Outside && step.ok) {
        step.ok = false;
        step.why = outside(*reading.value, channel);
    }
    step.reading = reading;
}

texts::Reason BoxCheck::Session::outside(double value, int channel) const {
    const Limits limits = m_run.measurements().limits(channel);
    return texts::check::outsideLimits(value, limits.lower, limits.upper, channel);
}

void BoxCheck::Session::late(CheckStep& step, const QString& text) {
    const texts::Reason why = texts::check::lateReply(text.left(CheckView::kMaxLate));
    step.why = step.ok ? why : step.why.then(why);
    step.ok = false;
}

void BoxCheck::Session::listenAfter(CheckStep& step) {
    if (!goOn() || step.couldNotTest) return;
    ReplyTiming& timing = m_run.timing();
    const qsizetype length = m_box.exchange().firstLineLength();
    const QString reply = length >= 0 ? step.reply.left(length) : step.reply;
    if (step.lineEnd)
        timing.answered(step.ms / 1000);
    else
        timing.unsettle();
    if (!m_after.isEmpty()) {
        late(step, std::exchange(m_after, QString()));
        timing.unsettle();
    } else if (const double listen = step.lineEnd ? timing.listenAfter(reply, m_wait) : 0;
               listen > 0) {
        m_box.exchange().waitUntil([this] { return !m_view.late.isEmpty(); }, float(listen));
        if (m_view.late.isEmpty()) timing.settle();
    }
    if (m_view.late.isEmpty()) return;
    timing.unsettle();
    late(step, std::exchange(m_view.late, {}));
}

void BoxCheck::Session::lateSinceLastStep() {
    if (m_view.late.isEmpty()) return;
    const QString text = std::exchange(m_view.late, {});
    m_run.timing().unsettle();
    if (m_result.steps.isEmpty()) return;
    late(m_result.steps.last(), text);
    if (m_options.stopOnFail) m_halted = true;
}

bool BoxCheck::Session::measureLeft(qint64 reported, qint64& roundsBefore) {
    const qint64 rounds = m_options.measure->count;
    const qint64 perRound = m_channels.size();
    const qint64 round = reported / perRound; // rounds reported whole
    const qint64 next = reported % perRound;  // the first channel not reported of the next
    if (round >= rounds) return false;
    m_run.setChannels(m_channels.mid(next));
    m_run.setRounds(next > 0 ? 1 : rounds - round);
    roundsBefore = round;
    return true;
}

void BoxCheck::Session::noteLoss(const ConnectionState& shown) {
    if (shown.portLost && !m_lostShown) {
        CheckGap gap;
        gap.port = m_check.m_port.commPort();
        gap.device = m_check.m_directory.deviceName(gap.port);
        gap.lost = QDateTime::currentDateTime();
        m_lost = gap;
        m_lostSeconds = m_check.m_clock.seconds();
    }
    m_lostShown = shown.portLost;
}

bool BoxCheck::Session::regained() {
    if (m_options.reconnect <= 0 || !m_lost || !m_box.exchange().portLost() || m_halted ||
        interrupted())
        return false;
    const Clock& clock = m_check.m_clock;
    Connector& connector = m_box.connector();
    CheckGap gap = *std::exchange(m_lost, std::nullopt);
    // The wait sleeps until the device's return is told, or the time is up.
    const double left = m_options.reconnect - (clock.seconds() - m_lostSeconds);
    if (left > 0)
        m_box.exchange().waitUntil([&] { return connector.returnedPort() > 0; }, float(left));
    gap.seconds = clock.seconds() - m_lostSeconds;
    if (connector.returnedPort() > 0 && !interrupted()) {
        gap.back = QDateTime::currentDateTime();
        connector.reconnect();
        gap.reconnected = m_check.m_port.isOpen();
    }
    m_result.gaps << gap;
    m_view.late.clear();
    m_run.timing().unsettle(); // a new line: what is on its way is not known
    if (!gap.reconnected) m_result.connected = false;
    return gap.reconnected && goOn();
}

bool BoxCheck::Session::done(CheckStep& step) {
    m_result.steps << step;
    if (m_check.m_stepDone)
        m_check.m_stepDone(m_result.steps.last(), m_result.steps.size(), m_total);
    if (!step.ok && m_options.stopOnFail) m_halted = true;
    return !m_halted && goOn();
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
    const double begin = m_clock.seconds();
    CheckResult result;
    result.started = QDateTime::currentDateTime();
    result.properties = options.properties;
    if (!m_interrupted.isEmpty()) {
        // Interrupted before it began: nothing is opened or sent.
        if (options.com > 0) {
            result.port = options.com;
            result.device = m_directory.deviceName(options.com);
        }
        result.connectWhy = m_interrupted;
        result.connectCouldNotTest = true;
        result.errors << CheckError{QStringLiteral("Signal"), m_interrupted, true};
        for (auto it = options.limits.cbegin(); it != options.limits.cend(); ++it)
            result.measurements.setLimits(it.key(), it.value());
    } else {
        Session session(*this, options, result);
        m_session = &session;
        session.run();
        m_session = nullptr;
    }
    result.durationMs = (m_clock.seconds() - begin) * 1000;
    result.conclude();
    return result;
}

void BoxCheck::interrupt(const texts::Reason& why) {
    if (!m_interrupted.isEmpty()) return;
    m_interrupted = why;
    if (m_session) m_session->interrupt();
}
