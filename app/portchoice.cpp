#include "portchoice.h"

#include "app/plaintooltip.h"
#include "link/comport.h"
#include "link/makecomnum.h"
#include "link/messageboxes.h"
#include "link/portprobe.h"
#include "texts/texts.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// What a port entry keeps for its tooltip.
constexpr int kPortRole = Qt::UserRole + 1;
constexpr int kDeviceRole = Qt::UserRole + 2;
constexpr int kHeldRole = Qt::UserRole + 3;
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
            const int row = m_ComAus->count();
            m_ComAus->addItem(texts::portEntry(p.number));
            m_ComAus->setItemData(row, p.number, kPortRole);
            m_ComAus->setItemData(row, p.device, kDeviceRole);
            m_ComAus->setItemData(row, held, kHeldRole);
            m_ComAus->setItemData(row, plainToolTip(texts::portToolTip(p.device, QString(), held)),
                                  Qt::ToolTipRole);
            m_described = false;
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

void PortChoice::describePorts() {
    if (m_described) return;
    m_described = true;
    const QSignalBlocker quiet(m_ComAus); // a new tooltip is no edit of the text
    QList<int> rows;
    QList<int16_t> ports;
    for (int row = 0; row < m_ComAus->count(); ++row) {
        const QVariant port = m_ComAus->itemData(row, kPortRole);
        if (!port.isValid()) continue;
        rows << row;
        ports << static_cast<int16_t>(port.toInt());
    }
    const QStringList descriptions = m_port.deviceDescriptions(ports);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        const QString tip = texts::portToolTip(m_ComAus->itemData(row, kDeviceRole).toString(),
                                               descriptions.value(i),
                                               m_ComAus->itemData(row, kHeldRole).toString());
        m_ComAus->setItemData(row, plainToolTip(tip), Qt::ToolTipRole);
    }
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
