#pragma once

#include <QObject>
#include <QRgb>
#include <array>

class ComPort;
class Examples;
class Exchange;
class Identify;
class MessageBoxes;
class PortListRefresh;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
struct FormState;

// The controls that connecting and disconnecting change.
struct ConnectControls {
    QPushButton* Verbinden;
    QLabel* Status1;
    QComboBox* ComAus;
    QWidget* Frame1;
    QWidget* Frame2;
    QWidget* Frame4;
    QWidget* Frame5;
    std::array<QPushButton*, 3> Anf;
    std::array<QLabel*, 3> Beispiel;
    QPushButton* ClearAnzeige;
    QLabel* Label5;
};

// The button Verbinden: connects to the chosen port or searches all ports for a box, and
// disconnects again.
class Connector : public QObject {
    Q_OBJECT
  public:
    static constexpr QRgb kUnconnected = 0xFFFF80; // light yellow
    static constexpr QRgb kConnected = 0x80FF00;   // light green

    Connector(FormState& state, ComPort& port, Exchange& exchange, MessageBoxes& messages,
              PortListRefresh& ports, Identify& identify, Examples& examples,
              ConnectControls controls, QObject* parent = nullptr);

    void Verbinden_Click();
    // The port was lost under a connection: show the window unconnected, as after disconnecting.
    void portLost();

    static void setStatusBackground(QLabel* Status1, QRgb colour);

  private:
    void connectBox();
    // Chooses and opens a port: 0 or the error number.
    int openPort(int16_t port);
    // Runs the identification, twice when the first finds no box. False when the port was
    // lost meanwhile: the attempt then ends with the recovery's message alone.
    bool identifyTwice();
    int16_t tryOnePort(int16_t port);
    // Returns the port tried last: the box's port when one was found.
    int16_t search();
    void showUnconnected();
    // The example, receive and send frames with the controls enabled along with them.
    void setCommandFramesEnabled(bool enabled);

    FormState& m_state;
    ComPort& m_port;
    Exchange& m_exchange;
    MessageBoxes& m_messages;
    PortListRefresh& m_ports;
    Identify& m_identify;
    Examples& m_examples;
    ConnectControls m_c;
    bool m_attempting = false;
};
