#include "formcontrols.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

QColor ConnectionControls::statusColour(ConnectionState::Phase phase) {
    // Light green while a box is connected, light yellow otherwise.
    return phase == ConnectionState::Connected ? QColor(0x80, 0xFF, 0x00)
                                               : QColor(0xFF, 0xFF, 0x80);
}

void ConnectionControls::paintStatus() {
    QPalette palette = m_c.Status1->palette();
    palette.setColor(QPalette::Window, statusColour(m_shown.phase));
    m_c.Status1->setPalette(palette);
    m_c.Status1->setAutoFillBackground(true);
}

void ConnectionControls::show(const ConnectionState& s) {
    const ConnectionState was = std::exchange(m_shown, s);
    // One row per control, in the order connecting and disconnecting change them: Verbinden,
    // the status line, the port field, the example buttons, their results, the command frames.
    // The composer's frame is shown with the examples it belongs to and hidden last.
    if (s.connectEnabled != was.connectEnabled) m_c.Verbinden->setEnabled(s.connectEnabled);
    if (s.connectCaption != was.connectCaption) m_c.Verbinden->setText(s.connectCaption);
    if (statusColour(s.phase) != statusColour(was.phase)) paintStatus();
    if (s.status != was.status) m_c.Status1->setText(s.status);
    // Offering to connect again, the status line shows that it takes a click.
    if (s.reconnectOffered != was.reconnectOffered) {
        if (s.reconnectOffered)
            m_c.Status1->setCursor(Qt::PointingHandCursor);
        else
            m_c.Status1->unsetCursor();
    }
    if (s.portChoiceEnabled != was.portChoiceEnabled) m_c.ComAus->setEnabled(s.portChoiceEnabled);
    for (std::size_t i = 0; i < m_c.Anf.size(); ++i)
        if (s.exampleCaptions[i] != was.exampleCaptions[i])
            m_c.Anf[i]->setText(s.exampleCaptions[i]);
    if (s.composerShown && !was.composerShown) m_c.Frame5->setVisible(true);
    if (s.examplesEnabled != was.examplesEnabled)
        for (QPushButton* button : m_c.Anf)
            button->setEnabled(s.examplesEnabled);
    for (std::size_t i = 0; i < m_c.Beispiel.size(); ++i)
        if (s.exampleResults[i] != was.exampleResults[i])
            m_c.Beispiel[i]->setText(s.exampleResults[i]);
    if (s.commandFramesEnabled != was.commandFramesEnabled)
        for (QWidget* w : {m_c.Frame1, m_c.Frame2, static_cast<QWidget*>(m_c.ClearAnzeige),
                           m_c.Frame4, static_cast<QWidget*>(m_c.Label5)})
            w->setEnabled(s.commandFramesEnabled);
    if (!s.composerShown && was.composerShown) m_c.Frame5->setVisible(false);
}

QString ComposerControls::text(Field field) const {
    return m_boxes.at(field)->currentText();
}

void ComposerControls::rewrite(Field field, const QString& text) {
    QComboBox* box = m_boxes.at(field);
    box->setEditText(text);
    if (box->lineEdit()) box->lineEdit()->end(false);
}

bool ComposerControls::footSwitch() const {
    return m_Fusstaster->isChecked();
}

QString SendLineControl::text() const {
    return m_Sendepuffer->text();
}
