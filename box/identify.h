#pragma once

class Exchange;
class QLabel;
struct FormState;

// Finds out what answers on an open port: whether a box is there, how it wants its commands
// ended, and which data format it sends.
class Identify {
  public:
    Identify(FormState& state, Exchange& exchange, QLabel* Status1);

    void IdentifyBox();
    void TestFormat();

  private:
    FormState& m_state;
    Exchange& m_exchange;
    QLabel* m_Status1;
};
