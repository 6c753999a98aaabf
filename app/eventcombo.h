#pragma once

#include <QComboBox>

// An editable combo box with the two events of a Windows combo box: Click when an entry is
// chosen from the list (picked in the open list, or stepped to with the arrow keys or the
// wheel in the focused field), Change when the text of the field is edited by typing or by
// code. One action raises one of the two, never both. Typing an entry's text, leaving the
// field and Enter choose nothing; refilling the list and showing an entry by code raise
// neither. The wheel over a combo box that does not have the focus does nothing.
class EventCombo : public QComboBox {
    Q_OBJECT
  public:
    explicit EventCombo(QWidget* parent = nullptr);

    // Keeps the events with the new list. A list shown by several boxes at once is kept once.
    void setModel(QAbstractItemModel* model) override;

    void showPopup() override;
    void hidePopup() override;

  signals:
    void Click();
    void Change();
    // The list is about to open: the moment to complete what only the open list shows.
    void popupShowing();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // QComboBox reports both a choice and its own look-up of the typed text in the list (on
    // leaving the field or Enter) as `activated`; what it was doing tells them apart.
    enum class Doing { Nothing, Choosing, LookingUp };
    template <typename Handler> void whileDoing(Doing what, Handler&& handler);
    void activatedEntry();
    void textChanged();
    void watchModel();

    Doing m_doing = Doing::Nothing;
    bool m_listClosed = false; // the open list has just closed: what it reports now is a pick
    bool m_typed = false;      // the text change under way comes from the user's input
    bool m_resetting = false;
    int m_shownIndex = -1; // the current entry when the text last changed
};
