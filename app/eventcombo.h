#pragma once

#include <QComboBox>

// An editable combo box that tells a choice from its list (Click) apart from an edit of its
// text by typing or by code (Change); one action raises one of the two, never both.
// Refilling the list raises neither.
class EventCombo : public QComboBox {
    Q_OBJECT
  public:
    explicit EventCombo(QWidget* parent = nullptr);

  signals:
    void Click();
    void Change();

  private:
    int m_shownIndex = -1; // the entry whose text the edit field shows, -1 after an edit
    bool m_resetting = false;
};
