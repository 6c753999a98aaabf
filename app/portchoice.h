#pragma once

#include "box/portlistrefresh.h"

#include <QObject>

class ComPort;
class MessageBoxes;
class QComboBox;
class QPushButton;

// The port choice: probes the ports into the list of ComAus and keeps the caption and
// enabled state of Verbinden in step with what is chosen or typed there.
class PortChoice : public QObject, public PortListRefresh {
    Q_OBJECT
  public:
    PortChoice(ComPort& port, MessageBoxes& messages, QComboBox* ComAus, QPushButton* Verbinden,
               QObject* parent = nullptr);

    void FillPortList() override;
    void ComAus_Click();
    void ComAus_Change();

  private:
    ComPort& m_port;
    MessageBoxes& m_messages;
    QComboBox* m_ComAus;
    QPushButton* m_Verbinden;
};
