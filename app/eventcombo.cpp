#include "eventcombo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <utility>

EventCombo::EventCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // The wheel must not take the focus on its way to choosing an entry.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::activated, this, &EventCombo::activatedEntry);
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_shownIndex = index; });
    // textEdited comes just before textChanged, and only for the user's own input.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(lineEdit(), &QLineEdit::textChanged, this, &EventCombo::textChanged);
    watchModel();
}

void EventCombo::setModel(QAbstractItemModel* model) {
    QObject::disconnect(this->model(), nullptr, this, nullptr);
    QComboBox::setModel(model);
    watchModel();
}

void EventCombo::watchModel() {
    // Connected after the combo box's own handler, which empties the field on a reset.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_resetting = true; });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        m_resetting = false;
        m_shownIndex = currentIndex();
    });
}

template <typename Handler> void EventCombo::whileDoing(Doing what, Handler&& handler) {
    const Doing outer = std::exchange(m_doing, what);
    handler();
    m_doing = outer;
}

void EventCombo::keyPressEvent(QKeyEvent* event) {
    // In the closed field the arrow and page keys step to the next entry; Enter only ends the
    // typing. Keys that type reach the field and count as typing whatever is going on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    whileDoing(enter ? Doing::LookingUp : Doing::Choosing,
               [&] { QComboBox::keyPressEvent(event); });
}

void EventCombo::focusOutEvent(QFocusEvent* event) {
    // Also when the list opens: the field hands the focus to the list.
    whileDoing(Doing::LookingUp, [&] { QComboBox::focusOutEvent(event); });
}

void EventCombo::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    whileDoing(Doing::Choosing, [&] { QComboBox::wheelEvent(event); });
}

void EventCombo::showPopup() {
    emit popupShowing();
    QComboBox::showPopup();
}

void EventCombo::hidePopup() {
    QComboBox::hidePopup();
    // The list closes first and then reports the entry picked in it, if any, before control
    // returns to the event loop.
    m_listClosed = true;
    QTimer::singleShot(0, this, [this] { m_listClosed = false; });
}

void EventCombo::activatedEntry() {
    const bool chosen = m_doing == Doing::Choosing || (m_doing == Doing::Nothing && m_listClosed);
    m_listClosed = false;
    if (!chosen) return;
    // The handler may set the text itself: that is an edit again.
    whileDoing(Doing::Nothing, [this] { emit Click(); });
}

void EventCombo::textChanged() {
    const bool typed = std::exchange(m_typed, false);
    const int index = currentIndex();
    const bool listMoved = std::exchange(m_shownIndex, index) != index;
    if (m_resetting || signalsBlocked()) return;
    // The list putting an entry into the field, for a choice or because code moved to another
    // entry, is no edit; anything else is, even when the text comes out as an entry's.
    if (!typed && (listMoved || m_listClosed)) return;
    emit Change();
}
