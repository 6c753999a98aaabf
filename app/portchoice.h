#pragma once

#include "box/portlist.h"

#include <QObject>

class ComPort;
class MessageBoxes;
class PortDirectory;
class QComboBox;

// The port choice: probes the ports into the list of ComAus and tells what is chosen or typed
// there; what that means for Verbinden the connector decides. A port behind the
// network is listed at once; what its probe in the background finds shows in its tooltip
// when it comes, and one that the probe finds missing or of no use leaves the list then, as
// probing leaves out such a device.
class PortChoice : public QObject, public PortList {
    Q_OBJECT
  public:
    PortChoice(ComPort& port, PortDirectory& directory, MessageBoxes& messages, QComboBox* ComAus,
               QObject* parent = nullptr);

    QString chosenPort() const override;
    void FillPortList() override;
    QStringList portEntries() const override;
    bool probing() const override;
    void leaveOut(int16_t port, const QString& reason, const QString& detail) override;
    // Adds what the system says of each listed device to its tooltip. That is slow to ask
    // (tens of milliseconds), and only the open list shows it: it runs when the list opens,
    // once after each fill.
    void describePorts();

  private:
    // What a probe in the background found.
    void showProbed(int16_t port, int error, const QString& reason);
    // Takes the entry out of the list; the list's tooltip tells why.
    void removeEntry(int row, const QString& reason);
    void setToolTip(int row);

    ComPort& m_port;
    PortDirectory& m_directory;
    MessageBoxes& m_messages;
    QComboBox* m_ComAus;
    bool m_described = true;
    QStringList m_leftOut; // each as texts::leftOut() words it
};
