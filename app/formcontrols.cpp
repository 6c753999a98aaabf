#include "formcontrols.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QColor ConnectionControls::colour(StatusColour colour) {
    return QColor(QRgb(static_cast<quint32>(colour)));
}

void ConnectionControls::setStatus(const QString& text) {
    m_c.Status1->setText(text);
}

void ConnectionControls::setStatusColour(StatusColour c) {
    QPalette palette = m_c.Status1->palette();
    palette.setColor(QPalette::Window, colour(c));
    m_c.Status1->setPalette(palette);
    m_c.Status1->setAutoFillBackground(true);
}

QString ConnectionControls::chosenPort() const {
    return m_c.ComAus->currentText();
}

void ConnectionControls::setPortChoiceEnabled(bool enabled) {
    m_c.ComAus->setEnabled(enabled);
}

void ConnectionControls::setConnectEnabled(bool enabled) {
    m_c.Verbinden->setEnabled(enabled);
}

void ConnectionControls::setConnectCaption(const QString& caption) {
    m_c.Verbinden->setText(caption);
}

void ConnectionControls::setCommandFramesEnabled(bool enabled) {
    const std::array<QWidget*, 5> inOrder = {m_c.Frame1, m_c.Frame2, m_c.ClearAnzeige, m_c.Frame4,
                                             m_c.Label5};
    for (QWidget* w : inOrder)
        w->setEnabled(enabled);
    if (m_connected) m_connected(enabled);
}

void ConnectionControls::setCaption(int index, const QString& caption) {
    m_c.Anf.at(index)->setText(caption);
}

void ConnectionControls::setResult(int index, const QString& text) {
    m_c.Beispiel.at(index)->setText(text);
}

void ConnectionControls::setButtonsEnabled(bool enabled) {
    for (QPushButton* button : m_c.Anf)
        button->setEnabled(enabled);
}

void ConnectionControls::setComposerShown(bool shown) {
    m_c.Frame5->setVisible(shown);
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
