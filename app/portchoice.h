#pragma once

#include "box/portlist.h"

#include <QObject>

class ComPort;
class MessageBoxes;
class QComboBox;
class QPushButton;

// The port choice: probes the ports into the list of ComAus and keeps the caption and
// enabled state of Verbinden in step with what is chosen or typed there.
class PortChoice : public QObject, public PortList {
    Q_OBJECT
  public:
    PortChoice(ComPort& port, MessageBoxes& messages, QComboBox* ComAus, QPushButton* Verbinden,
               QObject* parent = nullptr);

    void FillPortList() override;
    QStringList portEntries() const override;
    void ComAus_Click();
    void ComAus_Change();
    // Adds what the system says of each listed device to its tooltip. That is slow to ask
    // (tens of milliseconds), and only the open list shows it: it runs when the list opens,
    // once after each fill.
    void describePorts();

  private:
    ComPort& m_port;
    MessageBoxes& m_messages;
    QComboBox* m_ComAus;
    QPushButton* m_Verbinden;
    bool m_described = true;
};
