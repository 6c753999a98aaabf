#pragma once

#include <QObject>
#include <array>

class Exchange;
class QLabel;
class QPushButton;
class QWidget;
struct FormState;

// The three prepared commands: chosen for the box found, sent by their buttons, their replies
// shown decoded beside them.
class Examples : public QObject {
    Q_OBJECT
  public:
    Examples(FormState& state, Exchange& exchange, std::array<QPushButton*, 3> Anf,
             std::array<QLabel*, 3> Beispiel, QWidget* Frame5, QObject* parent = nullptr);

    void SetupExamples();
    // index 0, 1, 2 for Anf1, Anf2, Anf3
    void Anf_Click(int index);

  private:
    FormState& m_state;
    Exchange& m_exchange;
    std::array<QPushButton*, 3> m_Anf;
    std::array<QLabel*, 3> m_Beispiel;
    QWidget* m_Frame5;
};
