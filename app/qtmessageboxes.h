#pragma once

#include "link/messageboxes.h"

class QCoreApplication;
class QTranslator;
class QWidget;

// Real modal message boxes that behave as the Windows ones the flag values name: the buttons
// left to right in the order the flag value names them, in the platform's German words, the
// default button it names, and Escape or closing the box only where Windows allows them. The
// detail stands beneath the text as the box's informative text.
class QtMessageBoxes final : public MessageBoxes {
  public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    int show(const Message& message) override;

  private:
    QWidget* m_parent;
};

// The program speaks German whatever the system's language: this puts Qt's own texts (the
// standard button words, the edit menus) into German from Qt's catalogue. Returns the
// translator installed, owned by app, or nullptr where the system has no such catalogue; the
// message boxes then use German words of their own.
QTranslator* installQtGerman(QCoreApplication& app);
