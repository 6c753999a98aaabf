#include "connector.h"

#include "box/identify.h"
#include "box/portlistrefresh.h"
#include "commands/examples.h"
#include "link/comport.h"
#include "link/exchange.h"
#include "link/formstate.h"
#include "link/makecomnum.h"
#include "link/messageboxes.h"
#include "texts/texts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

Connector::Connector(FormState& state, ComPort& port, Exchange& exchange, MessageBoxes& messages,
                     PortListRefresh& ports, Identify& identify, Examples& examples,
                     ConnectControls controls, QObject* parent)
    : QObject(parent), m_state(state), m_port(port), m_exchange(exchange), m_messages(messages),
      m_ports(ports), m_identify(identify), m_examples(examples), m_c(controls) {}

void Connector::setStatusBackground(QLabel* Status1, QRgb colour) {
    QPalette palette = Status1->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    Status1->setPalette(palette);
    Status1->setAutoFillBackground(true);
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
    showUnconnected();
}

void Connector::portLost() {
    if (m_attempting) return; // the attempt's own finish reports it
    if (m_port.isOpen()) m_port.close();
    showUnconnected();
}

void Connector::showUnconnected() {
    if (m_c.ComAus->currentText().isEmpty()) m_c.Verbinden->setEnabled(false);
    m_c.Verbinden->setText(texts::reconnectCaption());
    setStatusBackground(m_c.Status1, kUnconnected);
    m_c.Status1->setText(texts::disconnectedStatus());
    m_c.ComAus->setEnabled(true);
    for (QPushButton* button : m_c.Anf)
        button->setEnabled(false);
    for (QLabel* label : m_c.Beispiel)
        label->setText(QString());
    setCommandFramesEnabled(false);
    m_c.Frame5->setVisible(false);
}

void Connector::setCommandFramesEnabled(bool enabled) {
    const std::array<QWidget*, 5> frames = {m_c.Frame1, m_c.Frame2, m_c.ClearAnzeige, m_c.Frame4,
                                            m_c.Label5};
    for (QWidget* w : frames)
        w->setEnabled(enabled);
}

void Connector::connectBox() {
    m_c.Verbinden->setEnabled(false);
    m_c.Status1->setText(texts::searching());
    const int16_t chosen = MakeComNum(m_c.ComAus->currentText());
    m_state.BoxMode = BoxModes::None;
    m_exchange.clearPortLost();
    // The list stays put while an attempt walks it.
    m_c.ComAus->setEnabled(false);
    const int16_t port = chosen > 0 ? tryOnePort(chosen) : search();

    m_c.Verbinden->setEnabled(true);
    if (m_port.isOpen()) {
        m_c.Verbinden->setText(texts::disconnectCaption());
        setStatusBackground(m_c.Status1, kConnected);
        m_c.Status1->setText(texts::connectedStatus(m_state.BoxIdent, port, m_state.BoxFormat));
        m_examples.SetupExamples();
        setCommandFramesEnabled(true);
        return;
    }
    m_c.ComAus->setEnabled(true);
    if (m_c.ComAus->currentText().isEmpty()) m_c.Verbinden->setEnabled(false);
    m_c.Status1->setText(texts::attemptFailed());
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
    QStringList entries;
    for (int i = 2; i < m_c.ComAus->count(); ++i)
        entries << m_c.ComAus->itemText(i);

    int16_t port = 0;
    int error = 0;
    QStringList asked; // the ports that opened and had no box
    for (qsizetype i = 0; i < entries.size();) {
        port = MakeComNum(entries.at(i));
        error = openPort(port);
        if (error == 0) {
            if (!identifyTwice()) break;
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
    if (m_state.BoxMode == BoxModes::None && error == 0 && !m_exchange.portLost())
        m_messages.show(texts::noBoxFound().withDetail(
            entries.isEmpty() ? texts::nothingSearchedDetail() : texts::searchedDetail(asked)));
    return port;
}
