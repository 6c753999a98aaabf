#pragma once

#include "link/portkind.h"
#include "link/qtcomport.h"
#include "link/systemfacts.h"

class PortMap;

// The serial devices: every name that no other kind takes is a device's path (an empty one
// names no device). Probed in turn, as each opens or fails at once.
class SerialKind final : public PortKind {
  public:
    // facts, when given, is asked instead of the system; it and record must outlive the kind.
    SerialKind(const PortMap& map, OpenRecord& record, const SystemFacts* facts = nullptr);

    bool takes(const QString& name) const override;
    ComPort& port() override { return m_port; }
    bool busy() const override { return m_port.isOpen(); }
    void setTrafficLog(TrafficLog* log) override { m_port.setTrafficLog(log); }
    QStringList describe(const QStringList& names) const override;
    DeviceDiagnosis diagnose(const QString& name, const OpenRecord& opened) const override;
    bool systemDevices() const override { return true; }
    std::unique_ptr<PortReturn> watchReturn(int16_t port) override;
    void portMoved(int16_t port, const QString& path) override { m_port.movePort(port, path); }

  private:
    SystemFacts m_systemFacts;
    const SystemFacts* m_facts;
    QtComPort m_port;
};
