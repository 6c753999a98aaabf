#pragma once

#include "link/portreturn.h"

#include <QObject>
#include <cstdint>
#include <memory>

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
    // The port was lost under a connection: show the window unconnected, as after disconnecting,
    // and watch for its device to come back, where the port's kind can tell.
    void portLost();
    // Connects to the lost port again once its device is back (returnedPort()); does nothing
    // before that, or while an attempt runs.
    void reconnect();
    // The lost port whose device is back, until the next attempt; 0 for none.
    int16_t returnedPort() const { return m_returned; }

  signals:
    // The device of the lost port is back, and reconnect() would connect to it. A slot that
    // wants to connect at once does so on a later turn of the event loop, as a click would.
    void returned(int16_t port);

  private:
    enum class Found { Box, NoBox, PortLost };

    // to: the port to connect to, or 0 for the one the port field names.
    void connectBox(int16_t to = 0);
    void watchReturn(int16_t port);
    void stopWatching();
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
    std::unique_ptr<PortReturn> m_return; // watches the lost port's device
    int16_t m_returned = 0;
    bool m_telling = false; // the watch tells of the return now
};
