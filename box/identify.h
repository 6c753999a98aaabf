#pragma once

#include "commands/readingline.h"

class Connection;
class Exchange;
struct FormState;

// Finds out what answers on an open port: whether a box is there, how it wants its commands
// ended, and which data format it sends.
class Identify {
  public:
    Identify(FormState& state, Exchange& exchange, Connection& connection);

    void IdentifyBox();
    void TestFormat();

  private:
    FormState& m_state;
    Exchange& m_exchange;
    Connection& m_connection;
    // A box that streams its readings sends them while it is asked who it is: they are not its
    // answer.
    ReadingLines m_readings;
};
