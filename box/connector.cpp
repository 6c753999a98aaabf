#include "connector.h"

#include "box/connectionview.h"
#include "box/identify.h"
#include "box/portlist.h"
#include "commands/examplepanel.h"
#include "commands/examples.h"
#include "link/comport.h"
#include "link/exchange.h"
#include "link/formstate.h"
#include "link/makecomnum.h"
#include "link/messageboxes.h"
#include "texts/texts.h"

namespace {
// Longest the search waits for the probes in the background: they end within their own
// time-out; this only bounds a probe that never tells.
constexpr float kProbeWait = 5.0f;
} // namespace

Connector::Connector(FormState& state, ComPort& port, Exchange& exchange, MessageBoxes& messages,
                     PortList& ports, Identify& identify, Examples& examples, ConnectionView& view,
                     ExamplePanel& panel, QObject* parent)
    : QObject(parent), m_state(state), m_port(port), m_exchange(exchange), m_messages(messages),
      m_ports(ports), m_identify(identify), m_examples(examples), m_view(view), m_panel(panel) {}

void Connector::Verbinden_Click() {
    // Waits inside an attempt let events run: a second click must not start a second attempt.
    if (m_attempting) return;
    if (!m_port.isOpen()) {
        m_attempting = true;
        connectBox();
        m_attempting = false;
        return;
    }
    m_port.close();
    showUnconnected();
}

void Connector::portLost() {
    if (m_attempting) return; // the attempt's own finish reports it
    if (m_port.isOpen()) m_port.close();
    showUnconnected();
}

void Connector::showUnconnected() {
    if (m_view.chosenPort().isEmpty()) m_view.setConnectEnabled(false);
    m_view.setConnectCaption(texts::reconnectCaption());
    m_view.setStatusColour(StatusColour::Unconnected);
    m_view.setStatus(texts::disconnectedStatus());
    m_view.setPortChoiceEnabled(true);
    m_panel.setButtonsEnabled(false);
    for (int i = 0; i < 3; ++i)
        m_panel.setResult(i, QString());
    m_view.setCommandFramesEnabled(false);
    m_panel.setComposerShown(false);
}

void Connector::connectBox() {
    m_view.setConnectEnabled(false);
    m_view.setStatus(texts::searching());
    const int16_t chosen = MakeComNum(m_view.chosenPort());
    m_state.BoxMode = BoxModes::None;
    m_exchange.clearPortLost();
    // The list stays put while an attempt walks it.
    m_view.setPortChoiceEnabled(false);
    const int16_t port = chosen > 0 ? tryOnePort(chosen) : search();

    m_view.setConnectEnabled(true);
    if (m_port.isOpen()) {
        m_view.setConnectCaption(texts::disconnectCaption());
        m_view.setStatusColour(StatusColour::Connected);
        m_view.setStatus(texts::connectedStatus(m_state.BoxIdent, port, m_state.BoxFormat));
        m_examples.SetupExamples();
        m_view.setCommandFramesEnabled(true);
        return;
    }
    m_view.setPortChoiceEnabled(true);
    if (m_view.chosenPort().isEmpty()) m_view.setConnectEnabled(false);
    m_view.setStatus(texts::attemptFailed());
}

int Connector::openPort(int16_t port) {
    const int error = m_port.setCommPort(port);
    return error ? error : m_port.open();
}

bool Connector::identifyTwice() {
    m_identify.IdentifyBox();
    if (m_state.BoxMode == BoxModes::None && !m_exchange.portLost()) m_identify.IdentifyBox();
    return !m_exchange.portLost();
}

int16_t Connector::tryOnePort(int16_t port) {
    const int error = openPort(port);
    switch (error) {
    case 0:
        if (!identifyTwice()) break;
        if (m_state.BoxMode == BoxModes::Zelk) {
            m_state.BoxFormat = BoxFormats::Zelk;
        } else if (m_state.BoxMode == BoxModes::None) {
            if (m_port.isOpen()) m_port.close();
            m_messages.show(
                texts::noBoxFound().withDetail(texts::noAnswerDetail(m_port.deviceName(port))));
        } else {
            m_identify.TestFormat();
        }
        break;
    case ComPort::PortNotFound:
        m_messages.show(texts::portMissing(port).withDetail(m_port.lastFailureDetail()));
        break;
    case ComPort::PortInUse:
        m_messages.show(texts::portHeld(port).withDetail(m_port.lastFailureDetail()));
        break;
    default:
        m_messages.show(texts::openFailed(port, error).withDetail(m_port.lastFailureDetail()));
        break;
    }
    return port;
}

int16_t Connector::search() {
    m_ports.FillPortList();
    // Whether a port behind the network stays in the list its probe decides: the search walks
    // the list once the probes have ended, each within its time-out.
    m_exchange.waitUntil([this] { return !m_ports.probing(); }, kProbeWait);
    const QStringList entries = m_ports.portEntries();

    int16_t port = 0;
    int error = 0;
    QStringList asked;       // the ports that opened and had no box
    QStringList unreachable; // the ports behind the network that could not be reached
    bool lost = false;       // the port tried last was lost while it was asked
    for (qsizetype i = 0; i < entries.size();) {
        port = MakeComNum(entries.at(i));
        lost = false;
        error = openPort(port);
        if (m_port.probedInBackground(port) &&
            (error == ComPort::PortNotFound || error == ComPort::CannotOpen)) {
            // A server that is down or of no use is no vanished device: the search goes on.
            const QString reason = m_port.lastFailureReason();
            m_ports.leaveOut(port, reason, m_port.lastFailureDetail());
            unreachable << texts::leftOut(texts::portAndDevice(port, m_port.deviceName(port)),
                                          reason);
            error = 0;
            ++i;
            continue;
        }
        if (error == 0) {
            if (!identifyTwice()) {
                // Its device went while it was asked: the recovery has said so, once. The
                // search goes on as for a port without a box.
                lost = true;
                if (m_port.isOpen()) m_port.close();
                m_exchange.clearPortLost();
                m_state.BoxMode = BoxModes::None;
                ++i;
                continue;
            }
            if (m_state.BoxMode == BoxModes::Zelk) {
                m_state.BoxFormat = BoxFormats::Zelk;
                break;
            }
            if (m_state.BoxMode != BoxModes::None) {
                m_identify.TestFormat();
                break;
            }
            if (m_port.isOpen()) m_port.close();
            asked << texts::portAndDevice(port, m_port.deviceName(port));
            ++i;
        } else if (error == ComPort::PortInUse) {
            const int answer = m_messages.show(
                texts::portHeldInSearch(port).withDetail(m_port.lastFailureDetail()));
            if (answer == MessageBoxes::Abort) break;
            if (answer != MessageBoxes::Retry) ++i;
        } else if (error == ComPort::PortNotFound) {
            m_messages.show(
                texts::portVanishedInSearch(port).withDetail(m_port.lastFailureDetail()));
            break;
        } else {
            m_messages.show(
                texts::openFailedInSearch(port, error).withDetail(m_port.lastFailureDetail()));
            break;
        }
    }
    if (m_state.BoxMode == BoxModes::None && error == 0 && !lost && !m_exchange.portLost())
        m_messages.show(texts::noBoxFound().withDetail(
            entries.isEmpty() ? texts::nothingSearchedDetail()
                              : texts::searchedDetail(asked, unreachable)));
    return port;
}
