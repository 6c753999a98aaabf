#pragma once

#include "box/connection.h"
#include "box/connector.h"
#include "box/identify.h"
#include "commands/composer.h"
#include "commands/examples.h"
#include "commands/sendline.h"
#include "link/exchange.h"

class Clock;
class ComPort;
class ComposerFields;
class MessageBoxes;
class PortDirectory;
class PortList;
class ReceiveSink;
class ReplyLines;
class SendLineText;
struct FormState;

// What the box logic uses from outside: the serial port, what is known of the ports without
// opening them, message boxes and the clock.
struct BoxServices {
    ComPort& port;
    const PortDirectory& directory;
    MessageBoxes& messages;
    const Clock& clock;
};

// Where the box logic reads what the user chose and typed, and shows what the box sends: the
// window's controls, or whatever stands in for them. What the connection leads to it reports
// through connection().
struct BoxViews {
    ComposerFields& composer;
    const SendLineText& sendLine;
    PortList& ports;
    ReceiveSink& received; // what the box sends while no command waits
    ReplyLines& replies;   // the replies of the composer and the send line
};

// Everything behind the box's controls, wired to each other and to the port as the window
// needs them: the exchange with its reception, connecting and searching, the example commands,
// the composer and the send line. The window and boxtest-check both run it; each calls the
// handlers its user's actions mean.
class BoxLogic {
  public:
    BoxLogic(FormState& state, BoxServices services, BoxViews views);
    BoxLogic(const BoxLogic&) = delete;
    BoxLogic& operator=(const BoxLogic&) = delete;

    // The connection state: whatever follows it listens to its changed().
    Connection& connection() { return m_connection; }
    const Connection& connection() const { return m_connection; }
    Exchange& exchange() { return m_exchange; }
    Identify& identify() { return m_identify; }
    Examples& examples() { return m_examples; }
    Connector& connector() { return m_connector; }
    Composer& composer() { return m_composer; }
    SendLine& sendLine() { return m_sendLine; }

  private:
    Connection m_connection;
    Exchange m_exchange;
    Identify m_identify;
    Examples m_examples;
    Connector m_connector;
    Composer m_composer;
    SendLine m_sendLine;
};
