#include "portchoice.h"

#include "link/comport.h"
#include "link/makecomnum.h"
#include "link/messageboxes.h"
#include "link/portprobe.h"
#include "texts/texts.h"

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

PortChoice::PortChoice(ComPort& port, MessageBoxes& messages, QComboBox* ComAus,
                       QPushButton* Verbinden, QObject* parent)
    : QObject(parent), m_port(port), m_messages(messages), m_ComAus(ComAus),
      m_Verbinden(Verbinden) {}

void PortChoice::FillPortList() {
    // Refilling is no edit of the text: it runs neither handler of ComAus.
    const QSignalBlocker quiet(m_ComAus);
    m_ComAus->clear();
    m_ComAus->addItem(texts::refreshEntry());
    m_ComAus->addItem(texts::searchEntry());
    QStringList leftOut;
    for (const ProbedPort& p : PortProbe(m_port).probe()) {
        if (p.error == 0 || p.error == ComPort::PortInUse) {
            const QString held = p.error == ComPort::PortInUse ? p.reason : QString();
            m_ComAus->addItem(texts::portEntry(p.number));
            m_ComAus->setItemData(m_ComAus->count() - 1,
                                  plainToolTip(texts::portToolTip(p.device, p.description, held)),
                                  Qt::ToolTipRole);
        } else if (PortProbe::toldInMessage(p.error)) {
            m_messages.show(texts::probeFailed(p.number, p.error).withDetail(p.detail));
        } else if (p.error == ComPort::CannotOpen) { // there, but of no use: say why
            leftOut << texts::leftOut(p.device, p.reason.isEmpty() ? texts::failureNumber(p.error)
                                                                   : p.reason);
        }
    }
    m_ComAus->setCurrentIndex(-1);
    m_ComAus->setToolTip(plainToolTip(texts::leftOutToolTip(leftOut)));
}

void PortChoice::ComAus_Click() {
    const QString text = m_ComAus->currentText();
    if (text == texts::refreshEntry()) {
        m_Verbinden->setEnabled(false);
        FillPortList();
        m_messages.show(texts::listRefreshed());
        m_Verbinden->setText(texts::connectCaption());
        return;
    }
    m_Verbinden->setText(text == texts::searchEntry() ? texts::searchCaption()
                                                      : texts::connectCaption());
    m_Verbinden->setEnabled(true);
}

void PortChoice::ComAus_Change() {
    if (MakeComNum(m_ComAus->currentText()) > 0) {
        m_Verbinden->setText(texts::connectCaption());
        m_Verbinden->setEnabled(true);
    } else {
        m_Verbinden->setEnabled(false);
    }
}
