#include "connector.h"

#include "comport.h"
#include "examples.h"
#include "exchange.h"
#include "formstate.h"
#include "identify.h"
#include "makecomnum.h"
#include "messageboxes.h"
#include "numbertext.h"
#include "portlist.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QChar CR(13);
QString title(long n) {
    return "ComPort" + vbStr(n) + " Fehler";
}
} // namespace

Connector::Connector(FormState& state, ComPort& port, Exchange& exchange, MessageBoxes& messages,
                     PortList& ports, Identify& identify, Examples& examples,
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
    m_c.Verbinden->setText(QStringLiteral("Verbindung zur Box herstellen!"));
    setStatusBackground(m_c.Status1, kUnconnected);
    m_c.Status1->setText(QStringLiteral("Verbindung zur Box ist beendet!"));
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
    m_c.Status1->setText(QStringLiteral("Box wird gesucht!"));
    const int16_t chosen = MakeComNum(m_c.ComAus->currentText());
    m_state.BoxMode = QStringLiteral("TO");
    m_exchange.clearPortLost();
    // The list stays put while an attempt walks it.
    m_c.ComAus->setEnabled(false);
    const int16_t port = chosen > 0 ? tryOnePort(chosen) : search();

    m_c.Verbinden->setEnabled(true);
    if (m_port.isOpen()) {
        m_c.Verbinden->setText(QStringLiteral("Verbindung zur Box beenden!"));
        setStatusBackground(m_c.Status1, kConnected);
        m_c.Status1->setText(m_state.BoxIdent + " an Com" + vbStr(port) +
                             " gefunden, Format: " + m_state.BoxFormat);
        m_examples.SetupExamples();
        setCommandFramesEnabled(true);
        return;
    }
    m_c.ComAus->setEnabled(true);
    if (m_c.ComAus->currentText().isEmpty()) m_c.Verbinden->setEnabled(false);
    m_c.Status1->setText(QStringLiteral(
        "Überprüfen Sie, ob die Box angeschlossen und eingeschaltet ist und schließen Sie andere "
        "Progamme, die auf die Schnittstelle zugreifen! Anschließend versuchen Sie es erneut."));
}

int Connector::openPort(int16_t port) {
    const int error = m_port.setCommPort(port);
    return error ? error : m_port.open();
}

bool Connector::identifyTwice() {
    m_identify.IdentifyBox();
    if (m_state.BoxMode == QLatin1String("TO") && !m_exchange.portLost()) m_identify.IdentifyBox();
    return !m_exchange.portLost();
}

int16_t Connector::tryOnePort(int16_t port) {
    const int error = openPort(port);
    const long n = port;
    switch (error) {
    case 0:
        if (!identifyTwice()) break;
        if (m_state.BoxMode == QLatin1String("Zelk")) {
            m_state.BoxFormat = QStringLiteral("Zelk");
        } else if (m_state.BoxMode == QLatin1String("TO")) {
            if (m_port.isOpen()) m_port.close();
            m_messages.MsgBox(QStringLiteral("Es wurde keine Box gefunden!"),
                              MessageBoxes::Exclamation, QStringLiteral("Box Suche"));
        } else {
            m_identify.TestFormat();
        }
        break;
    case ComPort::PortNotFound:
        m_messages.MsgBox("ComPort" + vbStr(n) + " ist nicht vorhanden!" + CR + CR +
                              "Bitte schließen Sie erst die Box an den PC an!   ",
                          MessageBoxes::Exclamation, title(n));
        break;
    case ComPort::PortInUse:
        m_messages.MsgBox("ComPort" + vbStr(n) + " ist bereits geöffnet!" + CR + CR +
                              "Bitte schließen Sie das Programm," + " welches auf Com" + vbStr(n) +
                              " zugreift!   ",
                          MessageBoxes::Exclamation, title(n));
        break;
    default:
        m_messages.MsgBox("Es ist Fehler Nr." + vbStr(error) + " beim Öffnen" + " von ComPort" +
                              vbStr(n) + " aufgetreten!   ",
                          MessageBoxes::Critical, title(n));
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
    for (qsizetype i = 0; i < entries.size();) {
        port = MakeComNum(entries.at(i));
        const long n = port;
        error = openPort(port);
        if (error == 0) {
            if (!identifyTwice()) break;
            if (m_state.BoxMode == QLatin1String("Zelk")) {
                m_state.BoxFormat = QStringLiteral("Zelk");
                break;
            }
            if (m_state.BoxMode != QLatin1String("TO")) {
                m_identify.TestFormat();
                break;
            }
            if (m_port.isOpen()) m_port.close();
            ++i;
        } else if (error == ComPort::PortInUse) {
            const int answer = m_messages.MsgBox(
                "ComPort" + vbStr(n) + " ist bereits geöffnet!" + CR + CR + "Wenn die Box an Com" +
                    vbStr(n) + " angeschlossen ist," + " schließen" + CR +
                    "Sie jetzt das Programm, welches auf Com" + vbStr(n) + " zugreift!   ",
                MessageBoxes::AbortRetryIgnore | MessageBoxes::Information |
                    MessageBoxes::DefaultButton3,
                title(n));
            if (answer == MessageBoxes::Abort) break;
            if (answer != MessageBoxes::Retry) ++i;
        } else if (error == ComPort::PortNotFound) {
            m_messages.MsgBox("ComPort" + vbStr(n) + " ist nicht mehr vorhanden!" + CR + CR +
                                  "Bitte schließen Sie erst die Box an den PC an" + CR +
                                  "und aktualisieren Sie anschließend die ComPort-Liste!   ",
                              MessageBoxes::Exclamation, title(n));
            break;
        } else {
            m_messages.MsgBox("Fehler Nr." + vbStr(error) + " ist beim Öffnen" + " von ComPort" +
                                  vbStr(n) + " aufgetreten!   ",
                              MessageBoxes::Critical, title(n));
            break;
        }
    }
    if (m_state.BoxMode == QLatin1String("TO") && error == 0 && !m_exchange.portLost())
        m_messages.MsgBox(QStringLiteral("Es wurde keine Box gefunden!"), MessageBoxes::Exclamation,
                          QStringLiteral("Box Suche"));
    return port;
}
