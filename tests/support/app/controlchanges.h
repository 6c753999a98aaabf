#pragma once

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

// Every change of the named controls, one line each, in the order they happen: "Verbinden off",
// "Status1 colour", "Frame5 shown", and texts as "Verbinden: Box verbinden!". A control
// enabled or disabled with its frame is counted then too. Qt tells no event when a caption
// changes: a new caption is found by looking before each other change and at the end, so
// captions are ordered among the other changes but not among each other.
class ControlChanges : public QObject {
  public:
    ControlChanges(const QWidget* window, QStringList names) : m_names(std::move(names)) {
        for (const QString& name : m_names)
            if (auto* w = window->findChild<QWidget*>(name)) m_widgets << w;
        m_texts = texts();
        qApp->installEventFilter(this);
    }
    // The changes so far, the last captions included.
    QStringList lines() {
        lookAtTexts();
        return m_lines;
    }
    void clear() {
        lookAtTexts();
        m_lines.clear();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::EnabledChange && type != QEvent::PaletteChange &&
            type != QEvent::ShowToParent && type != QEvent::HideToParent)
            return QObject::eventFilter(watched, event);
        if (!watched->isWidgetType() || !m_widgets.contains(static_cast<QWidget*>(watched)))
            return QObject::eventFilter(watched, event);
        lookAtTexts();
        auto* w = static_cast<QWidget*>(watched);
        const QString name = w->objectName();
        if (type == QEvent::EnabledChange) m_lines << name + (w->isEnabled() ? " on" : " off");
        if (type == QEvent::PaletteChange) m_lines << name + " colour";
        if (type == QEvent::ShowToParent) m_lines << name + " shown";
        if (type == QEvent::HideToParent) m_lines << name + " hidden";
        return QObject::eventFilter(watched, event);
    }

  private:
    QStringList texts() const {
        QStringList out;
        for (const QWidget* w : m_widgets) {
            if (auto* button = qobject_cast<const QPushButton*>(w))
                out << button->text();
            else if (auto* label = qobject_cast<const QLabel*>(w))
                out << label->text();
            else
                out << QString();
        }
        return out;
    }
    void lookAtTexts() {
        const QStringList now = texts();
        for (qsizetype i = 0; i < now.size(); ++i)
            if (now[i] != m_texts[i]) m_lines << m_widgets[i]->objectName() + ": " + now[i];
        m_texts = now;
    }

    QStringList m_names;
    QList<QWidget*> m_widgets;
    QStringList m_texts;
    QStringList m_lines;
};
