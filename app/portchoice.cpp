#include "portchoice.h"

#include "app/plaintooltip.h"
#include "link/comport.h"
#include "link/messageboxes.h"
#include "link/portdirectory.h"
#include "link/portlisting.h"
#include "texts/texts.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {
// What a port entry keeps for its tooltip.
constexpr int kPortRole = Qt::UserRole + 1;
constexpr int kDeviceRole = Qt::UserRole + 2;
constexpr int kHeldRole = Qt::UserRole + 3; // why it cannot be used, or what its probe does
constexpr int kDescriptionRole = Qt::UserRole + 4;
} // namespace

PortChoice::PortChoice(ComPort& port, PortDirectory& directory, MessageBoxes& messages,
                       QComboBox* ComAus, QObject* parent)
    : QObject(parent), m_port(port), m_directory(directory), m_messages(messages),
      m_ComAus(ComAus) {
    connect(&m_directory, &PortDirectory::probed, this, &PortChoice::showProbed);
}

QString PortChoice::chosenPort() const {
    return m_ComAus->currentText();
}

void PortChoice::FillPortList() {
    // Refilling is no edit of the text: it runs neither handler of ComAus.
    const QSignalBlocker quiet(m_ComAus);
    m_ComAus->clear();
    m_ComAus->addItem(texts::refreshEntry());
    m_ComAus->addItem(texts::searchEntry());
    const PortListing listing = PortListing::probe(m_port, m_directory, m_messages);
    const QStringList entries = listing.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ListedPort& p = listing.listed.at(i);
        const int row = m_ComAus->count();
        m_ComAus->addItem(entries.at(i));
        m_ComAus->setItemData(row, p.number, kPortRole);
        m_ComAus->setItemData(row, p.device, kDeviceRole);
        m_ComAus->setItemData(row, p.probing ? texts::netProbing() : p.held, kHeldRole);
        setToolTip(row);
        m_described = false;
    }
    m_ComAus->setCurrentIndex(-1);
    m_leftOut = listing.leftOut;
    m_ComAus->setToolTip(plainToolTip(texts::leftOutToolTip(m_leftOut)));
    // Once the list stands: a probe that ends at once finds its entry there.
    m_directory.probeInBackground(listing.probing());
}

void PortChoice::showProbed(int16_t port, int error, const QString& reason) {
    const QSignalBlocker quiet(m_ComAus); // a new tooltip is no edit of the text
    for (int row = 0; row < m_ComAus->count(); ++row) {
        if (m_ComAus->itemData(row, kPortRole).toInt() != port) continue;
        // Not there, or there but of no use: left out, as probing leaves out such a device.
        if (error == ComPort::PortNotFound || error == ComPort::CannotOpen) {
            removeEntry(row, reason.isEmpty() ? texts::failureNumber(error) : reason);
            return;
        }
        m_ComAus->setItemData(row, error == 0 ? QString() : reason, kHeldRole);
        setToolTip(row);
    }
}

bool PortChoice::probing() const {
    for (int row = 0; row < m_ComAus->count(); ++row) {
        const QVariant port = m_ComAus->itemData(row, kPortRole);
        if (port.isValid() && m_directory.probing(static_cast<int16_t>(port.toInt()))) return true;
    }
    return false;
}

void PortChoice::leaveOut(int16_t port, const QString& reason, const QString& detail) {
    Q_UNUSED(detail); // "no box found" names the port and the reason when the search ends
    const QSignalBlocker quiet(m_ComAus);
    for (int row = 0; row < m_ComAus->count(); ++row) {
        if (m_ComAus->itemData(row, kPortRole).toInt() != port) continue;
        removeEntry(row, reason);
        return;
    }
}

void PortChoice::removeEntry(int row, const QString& reason) {
    m_leftOut << texts::leftOut(m_ComAus->itemData(row, kDeviceRole).toString(), reason);
    // The text of the field is the user's: an entry chosen there stays written there.
    const bool chosen = row == m_ComAus->currentIndex();
    const QString text = m_ComAus->currentText();
    m_ComAus->removeItem(row);
    if (chosen) {
        m_ComAus->setCurrentIndex(-1);
        m_ComAus->setEditText(text);
    }
    m_ComAus->setToolTip(plainToolTip(texts::leftOutToolTip(m_leftOut)));
}

void PortChoice::setToolTip(int row) {
    const QString tip = texts::portToolTip(m_ComAus->itemData(row, kDeviceRole).toString(),
                                           m_ComAus->itemData(row, kDescriptionRole).toString(),
                                           m_ComAus->itemData(row, kHeldRole).toString());
    m_ComAus->setItemData(row, plainToolTip(tip), Qt::ToolTipRole);
}

QStringList PortChoice::portEntries() const {
    QStringList entries;
    for (int i = 2; i < m_ComAus->count(); ++i)
        entries << m_ComAus->itemText(i);
    return entries;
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
    const QStringList descriptions = m_directory.deviceDescriptions(ports);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_ComAus->setItemData(rows[i], descriptions.value(i), kDescriptionRole);
        setToolTip(rows[i]);
    }
}
