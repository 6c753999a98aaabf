#pragma once

#include <QObject>
#include <cstdint>

class ComPort;
class ConnectionView;
class ExamplePanel;
class Examples;
class Exchange;
class Identify;
class MessageBoxes;
class PortList;
struct FormState;

// The button Verbinden: connects to the chosen port or searches all ports for a box, and
// disconnects again.
class Connector : public QObject {
    Q_OBJECT
  public:
    Connector(FormState& state, ComPort& port, Exchange& exchange, MessageBoxes& messages,
              PortList& ports, Identify& identify, Examples& examples, ConnectionView& view,
              ExamplePanel& panel, QObject* parent = nullptr);

    void Verbinden_Click();
    // The port was lost under a connection: show the window unconnected, as after disconnecting.
    void portLost();

  private:
    void connectBox();
    // Chooses and opens a port: 0 or the error number.
    int openPort(int16_t port);
    // Runs the identification, twice when the first finds no box. False when the port was
    // lost meanwhile: the recovery's message is all that is said of that port.
    bool identifyTwice();
    int16_t tryOnePort(int16_t port);
    // Returns the port tried last: the box's port when one was found.
    int16_t search();
    void showUnconnected();

    FormState& m_state;
    ComPort& m_port;
    Exchange& m_exchange;
    MessageBoxes& m_messages;
    PortList& m_ports;
    Identify& m_identify;
    Examples& m_examples;
    ConnectionView& m_view;
    ExamplePanel& m_panel;
    bool m_attempting = false;
};
