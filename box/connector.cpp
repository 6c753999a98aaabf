#include "connector.h"

#include "box/connection.h"
#include "box/identify.h"
#include "box/portlist.h"
#include "commands/examples.h"
#include "link/comport.h"
#include "link/exchange.h"
#include "link/formstate.h"
#include "link/makecomnum.h"
#include "link/messageboxes.h"
#include "link/portdirectory.h"
#include "texts/texts.h"

namespace {
// Longest the search waits for the probes in the background: they end within their own
// time-out; this only bounds a probe that never tells.
constexpr float kProbeWait = 5.0f;
} // namespace

Connector::Connector(FormState& state, ComPort& port, const PortDirectory& directory,
                     Exchange& exchange, MessageBoxes& messages, PortList& ports,
                     Identify& identify, Examples& examples, Connection& connection,
                     QObject* parent)
    : QObject(parent), m_state(state), m_port(port), m_directory(directory), m_exchange(exchange),
      m_messages(messages), m_ports(ports), m_identify(identify), m_examples(examples),
      m_connection(connection) {}

bool Connector::portChosen() const {
    return !m_ports.chosenPort().isEmpty();
}

void Connector::ComAus_Click() {
    const QString text = m_ports.chosenPort();
    if (text == texts::refreshEntry()) {
        m_connection.refreshStarted();
        m_ports.FillPortList();
        m_messages.show(texts::listRefreshed());
        m_connection.refreshEnded();
        return;
    }
    m_connection.portChosen(text == texts::searchEntry() ? texts::searchCaption()
                                                         : texts::connectCaption());
}

void Connector::ComAus_Change() {
    if (MakeComNum(m_ports.chosenPort()) > 0)
        m_connection.portChosen(texts::connectCaption());
    else
        m_connection.noPortChosen();
}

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
    m_connection.disconnected(portChosen());
}

void Connector::portLost() {
    if (m_attempting) return; // the attempt's own finish reports it
    const int16_t port = m_port.commPort();
    if (m_port.isOpen()) m_port.close();
    m_connection.lost(portChosen());
    watchReturn(port);
}

void Connector::watchReturn(int16_t port) {
    stopWatching();
    m_return = m_directory.watchReturn(port);
    if (!m_return) return;
    connect(m_return.get(), &PortReturn::returned, this, [this, port] {
        m_returned = port;
        m_telling = true;
        m_connection.boxReturned();
        emit returned(port);
        m_telling = false;
    });
}

void Connector::stopWatching() {
    m_returned = 0;
    if (!m_return) return;
    // Not while the watch tells of the return: it is still inside its signal, and spent anyway.
    if (m_telling)
        m_return->disconnect(this);
    else
        m_return.reset();
}

void Connector::reconnect() {
    if (m_returned == 0 || m_attempting || m_port.isOpen()) return;
    m_attempting = true;
    connectBox(m_returned);
    m_attempting = false;
}

void Connector::connectBox(int16_t to) {
    const int16_t back = m_returned;
    stopWatching();
    m_connection.attemptStarted();
    int16_t chosen = to > 0 ? to : MakeComNum(m_ports.chosenPort());
    // After a search the field names no port: Verbinden connects where the device came back.
    if (chosen <= 0 && back > 0 && m_ports.chosenPort().isEmpty()) chosen = back;
    m_state.BoxMode = BoxModes::None;
    m_exchange.clearPortLost();
    const int16_t port = chosen > 0 ? tryOnePort(chosen) : search();

    if (m_port.isOpen())
        m_connection.connected(port, m_state.BoxIdent, m_state.BoxMode, m_state.BoxFormat,
                               m_examples.SetupExamples());
    else
        m_connection.attemptFailed(portChosen());
}

int Connector::openPort(int16_t port) {
    const int error = m_port.setCommPort(port);
    return error ? error : m_port.open();
}

Connector::Found Connector::identifyBox() {
    m_identify.IdentifyBox();
    if (m_state.BoxMode == BoxModes::None && !m_exchange.portLost()) m_identify.IdentifyBox();
    if (m_exchange.portLost()) return Found::PortLost;
    if (m_state.BoxMode == BoxModes::None) {
        if (m_port.isOpen()) m_port.close();
        return Found::NoBox;
    }
    if (m_state.BoxMode == BoxModes::Zelk)
        m_state.BoxFormat = BoxFormats::Zelk;
    else
        m_identify.TestFormat();
    return Found::Box;
}

int16_t Connector::tryOnePort(int16_t port) {
    const int error = openPort(port);
    switch (error) {
    case 0:
        if (identifyBox() == Found::NoBox)
            m_messages.show(texts::noBoxFound().withDetail(
                texts::noAnswerDetail(m_directory.deviceName(port))));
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
        if (m_directory.unreachableIsNoLoss(port) &&
            (error == ComPort::PortNotFound || error == ComPort::CannotOpen)) {
            // A server that is down or of no use is no vanished device: the search goes on.
            const QString reason = m_port.lastFailureReason();
            m_ports.leaveOut(port, reason, m_port.lastFailureDetail());
            unreachable << texts::leftOut(texts::portAndDevice(port, m_directory.deviceName(port)),
                                          reason);
            error = 0;
            ++i;
            continue;
        }
        if (error == 0) {
            const Found found = identifyBox();
            if (found == Found::Box) break;
            if (found == Found::PortLost) {
                // Its device went while it was asked: the recovery has said so, once. The
                // search goes on as for a port without a box.
                lost = true;
                if (m_port.isOpen()) m_port.close();
                m_exchange.clearPortLost();
                m_state.BoxMode = BoxModes::None;
            } else {
                asked << texts::portAndDevice(port, m_directory.deviceName(port));
            }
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
