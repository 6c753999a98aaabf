#include "eventcombo.h"

#include <QLineEdit>

EventCombo::EventCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_shownIndex = index;
        emit Click();
    });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_resetting) return;
        const int index = currentIndex();
        if (index >= 0 && index != m_shownIndex && text == itemText(index)) {
            m_shownIndex = index; // the list put its entry into the field: a choice, not an edit
            return;
        }
        m_shownIndex = -1;
        emit Change();
    });
    // Connected after the combo box's own handler, which empties the field on a reset.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_resetting = true; });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        m_resetting = false;
        m_shownIndex = -1;
    });
}
