#pragma once

#include <QObject>

class Exchange;
class ExamplePanel;
struct FormState;

// The three prepared commands: chosen for the box found, sent by their buttons, their replies
// shown decoded beside them.
class Examples : public QObject {
    Q_OBJECT
  public:
    Examples(FormState& state, Exchange& exchange, ExamplePanel& panel, QObject* parent = nullptr);

    void SetupExamples();
    // index 0, 1, 2 for Anf1, Anf2, Anf3
    void Anf_Click(int index);

  private:
    FormState& m_state;
    Exchange& m_exchange;
    ExamplePanel& m_panel;
};
