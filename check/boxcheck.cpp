#include "boxcheck.h"

#include "box/boxlogic.h"
#include "commands/klartext.h"
#include "link/clock.h"
#include "link/comport.h"
#include "link/formstate.h"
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
} // namespace

BoxCheck::BoxCheck(ComPort& port, const Clock& clock, CheckMessages::Told told)
    : m_port(port), m_clock(clock), m_told(std::move(told)) {}

CheckResult BoxCheck::run(int16_t com, const QList<CheckAction>& actions) {
    // The state the window's start-up leaves.
    FormState state;
    state.setStartUpValues();
    CheckView view;
    CheckMessages messages(m_told);
    CheckPortList ports(m_port, messages, view, m_told);
    BoxLogic box(state, {m_port, messages, m_clock}, {view, view, ports, view, view});
    QObject::connect(&box.connection(), &Connection::changed,
                     [&view](const ConnectionState& shown) { view.record(shown); });

    CheckResult result;
    // Interrupted before it began: nothing is opened or sent.
    if (!m_interrupted.isEmpty()) {
        if (com > 0) {
            result.port = com;
            result.device = m_port.deviceName(com);
        }
        result.errors << m_interrupted;
        return result;
    }
    m_box = &box;
    m_messages = &messages;
    view.port = com > 0 ? texts::portEntry(com) : texts::searchEntry();
    box.connector().Verbinden_Click();
    result.connected = m_port.isOpen();
    result.mode = state.BoxMode;
    if (result.connected || com > 0) {
        result.port = result.connected ? m_port.commPort() : com;
        result.device = m_port.deviceName(result.port);
    }
    if (result.connected) {
        result.box = state.BoxIdent;
        result.format = state.BoxFormat;
    }

    // One exchange: what it sent, what came, how long it took.
    auto exchange = [&](const QString& command, const std::function<void()>& act) {
        CheckStep step;
        step.command = command;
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
        step.ok = step.why.isEmpty();
        return step;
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

    if (result.connected) {
        const QString commands[] = {state.ExampleCommand1, state.ExampleCommand2,
                                    state.ExampleCommand3};
        for (int i = 0; i < 3 && !box.exchange().portLost() && m_interrupted.isEmpty(); ++i) {
            CheckStep step = exchange(commands[i], [&] { box.examples().Anf_Click(i); });
            step.text = view.shown().exampleResults.at(i);
            failOnErrorReply(step, state.BoxFormat);
            listenAfter(step);
            result.steps << step;
        }
    }
    for (const CheckAction& action : actions) {
        if (!result.connected || box.exchange().portLost() || !m_interrupted.isEmpty()) break;
        if (action.kind == CheckAction::Send) {
            view.sendLine = action.line;
            CheckStep step = exchange(action.line + CR, [&] {
                int16_t enter = 13;
                box.sendLine().Sendepuffer_KeyPress(enter);
            });
            step.text = view.lastReply;
            failOnErrorReply(step, state.BoxFormat);
            listenAfter(step);
            result.steps << step;
            continue;
        }
        if (!view.shown().composerShown) {
            const QString error = "--compose " + quoted(action.given) +
                                  ": the composer is there for a Zelk box " +
                                  "only, and the box on Com " + QString::number(result.port) +
                                  " is \"" + state.BoxMode + "\"; nothing was sent.";
            result.errors << error;
            if (m_told) m_told({QString(), error, QString(), 0, 0});
            continue;
        }
        // Typed into the three boxes one after the other: each change is normalised.
        Composer& composer = box.composer();
        view.fields[ComposerFields::Kanal] = action.fields[0];
        composer.Kanal_Change();
        view.fields[ComposerFields::FNum] = action.fields[1];
        composer.FNum_Change();
        view.fields[ComposerFields::Anzahl] = action.fields[2];
        composer.Anzahl_Change();
        view.foot = action.footSwitch;
        CheckStep step = exchange(composer.command() + CR, [&] { composer.Command1_Click(); });
        step.text = view.lastReply;
        failOnErrorReply(step, state.BoxFormat);
        listenAfter(step);
        result.steps << step;
    }
    if (box.exchange().portLost()) result.connected = false;

    if (!m_interrupted.isEmpty()) result.errors << m_interrupted;
    result.messages = messages.shown;
    result.pass = result.connected && result.steps.size() >= 3 && result.errors.isEmpty();
    for (const CheckStep& step : std::as_const(result.steps))
        result.pass = result.pass && step.ok;

    // Leaves as the window's Verbinden does, so that the port is free at once.
    if (m_port.isOpen()) box.connector().Verbinden_Click();
    m_box = nullptr;
    m_messages = nullptr;
    return result;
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
