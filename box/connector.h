#pragma once

#include <QObject>
#include <cstdint>

class ComPort;
class Connection;
class Examples;
class Exchange;
class Identify;
class MessageBoxes;
class PortDirectory;
class PortList;
struct FormState;

// The button Verbinden and the port field that prepares it: connects to the chosen port or
// searches all ports for a box, and disconnects again. What it leads to it reports through the
// connection state.
class Connector : public QObject {
    Q_OBJECT
  public:
    Connector(FormState& state, ComPort& port, const PortDirectory& directory, Exchange& exchange,
              MessageBoxes& messages, PortList& ports, Identify& identify, Examples& examples,
              Connection& connection, QObject* parent = nullptr);

    // An entry was picked from the port list.
    void ComAus_Click();
    // The text of the port field was edited.
    void ComAus_Change();
    void Verbinden_Click();
    // The port was lost under a connection: show the window unconnected, as after disconnecting.
    void portLost();

  private:
    enum class Found { Box, NoBox, PortLost };

    void connectBox();
    // Chooses and opens a port: 0 or the error number.
    int openPort(int16_t port);
    // Asks the open port what answers there, twice when the first finds no box, and settles
    // the format of a box found. A port without a box is closed again. PortLost when the port
    // was lost meanwhile: the recovery's message is all that is said of that port.
    Found identifyBox();
    int16_t tryOnePort(int16_t port);
    // Returns the port tried last: the box's port when one was found.
    int16_t search();
    bool portChosen() const;

    FormState& m_state;
    ComPort& m_port;
    const PortDirectory& m_directory;
    Exchange& m_exchange;
    MessageBoxes& m_messages;
    PortList& m_ports;
    Identify& m_identify;
    Examples& m_examples;
    Connection& m_connection;
    bool m_attempting = false;
};
