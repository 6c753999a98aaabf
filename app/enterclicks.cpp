#include "enterclicks.h"

#include <QKeyEvent>
#include <QPushButton>

EnterClicks::EnterClicks(QPushButton* button) : QObject(button), m_button(button) {
    // In a dialog a button that may become the default would take Enter from the other
    // controls too.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(this);
}

bool EnterClicks::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_button || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (!key->isAutoRepeat()) m_button->click();
    return true;
}
