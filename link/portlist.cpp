#include "portlist.h"

#include "comport.h"
#include "makecomnum.h"
#include "messageboxes.h"
#include "numbertext.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// Device names and USB descriptions come from the system: a tooltip shows them as they are.
// Qt guesses from the content whether a tooltip is rich text, so escaping alone would show
// "&amp;" in a text it takes for plain; escaped text inside a paragraph is always taken for
// rich text and always shows the characters themselves, line breaks included.
QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
} // namespace

PortList::PortList(ComPort& port, MessageBoxes& messages, QComboBox* ComAus, QPushButton* Verbinden,
                   QObject* parent)
    : QObject(parent), m_port(port), m_messages(messages), m_ComAus(ComAus),
      m_Verbinden(Verbinden) {}

void PortList::FillPortList() {
    // Refilling is no edit of the text: it runs neither handler of ComAus.
    const QSignalBlocker quiet(m_ComAus);
    m_ComAus->clear();
    m_ComAus->addItem(QStringLiteral("Liste aktualisieren"));
    m_ComAus->addItem(QStringLiteral("Box suchen"));
    QStringList leftOut;
    for (int16_t n = 1; n <= kHighestPort; ++n) {
        int error = m_port.setCommPort(n);
        if (error == 0) error = m_port.open();
        const QString device = m_port.deviceName(n);
        if (error == 0 || error == ComPort::PortInUse) {
            const int row = m_ComAus->count();
            m_ComAus->addItem("Com" + vbStr(n));
            QString tip = device;
            const QString description = m_port.deviceDescription(n);
            if (!description.isEmpty()) tip += " (" + description + ")";
            if (error == ComPort::PortInUse) tip += " – " + m_port.lastFailureReason();
            m_ComAus->setItemData(row, plainToolTip(tip), Qt::ToolTipRole);
        } else if (error != ComPort::PortNotFound && error != ComPort::CannotOpen) {
            m_messages.MsgBox("Es ist ein Fehler an ComPort" + vbStr(n) + " aufgetreten!" +
                                  QChar(13) + "Fehler Nr.:" + vbStr(error),
                              MessageBoxes::Information, QStringLiteral("ComPorts"));
        } else if (error == ComPort::CannotOpen) { // there, but of no use: say why
            const QString reason = m_port.lastFailureReason();
            leftOut << device + ": " + (reason.isEmpty() ? "Fehler Nr." + vbStr(error) : reason);
        }
        if (m_port.isOpen()) m_port.close();
    }
    m_ComAus->setCurrentIndex(-1);
    m_ComAus->setToolTip(leftOut.isEmpty()
                             ? QString()
                             : plainToolTip(tr("Nicht aufgeführt:\n") + leftOut.join(QChar('\n'))));
}

void PortList::ComAus_Click() {
    const QString text = m_ComAus->currentText();
    if (text == QLatin1String("Liste aktualisieren")) {
        m_Verbinden->setEnabled(false);
        FillPortList();
        m_messages.MsgBox(QStringLiteral("Liste wurde aktualisiert!"), MessageBoxes::OkOnly,
                          QStringLiteral("ComPort Liste"));
        m_Verbinden->setText(QStringLiteral("Box verbinden!"));
        return;
    }
    m_Verbinden->setText(text == QLatin1String("Box suchen") ? QStringLiteral("Box suchen!")
                                                             : QStringLiteral("Box verbinden!"));
    m_Verbinden->setEnabled(true);
}

void PortList::ComAus_Change() {
    if (MakeComNum(m_ComAus->currentText()) > 0) {
        m_Verbinden->setText(QStringLiteral("Box verbinden!"));
        m_Verbinden->setEnabled(true);
    } else {
        m_Verbinden->setEnabled(false);
    }
}
