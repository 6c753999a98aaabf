#pragma once

#include <QObject>

class QPushButton;

// Enter, and the keypad's Enter, click the focused button as Space does. The button becomes no
// default: Enter anywhere else does what that control does with it, never clicks a button.
// A key held down clicks once.
class EnterClicks : public QObject {
    Q_OBJECT
  public:
    // Lives as long as the button.
    explicit EnterClicks(QPushButton* button);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* m_button;
};
