#pragma once

class Exchange;
class StatusLine;
struct FormState;

// Finds out what answers on an open port: whether a box is there, how it wants its commands
// ended, and which data format it sends.
class Identify {
  public:
    Identify(FormState& state, Exchange& exchange, StatusLine& status);

    void IdentifyBox();
    void TestFormat();

  private:
    FormState& m_state;
    Exchange& m_exchange;
    StatusLine& m_status;
};
