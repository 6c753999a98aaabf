#pragma once

#include "messageboxes.h"

class QWidget;

// Real modal message boxes.
class QtMessageBoxes final : public MessageBoxes {
  public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    int MsgBox(const QString& text, int flags, const QString& title) override;

  private:
    QWidget* m_parent;
};
