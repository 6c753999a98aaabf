#pragma once

#include "link/clock.h"
#include "link/openrecord.h"
#include "link/portkinds.h"
#include "link/portmap.h"
#include "link/systemfacts.h"

#include <QPointer>
#include <QString>
#include <optional>

class DeviceOverview;
class QWidget;

// Hands a request to the operating system's shell and returns at once; what becomes of it is
// the shell's and is not reported.
class Shell {
  public:
    virtual ~Shell() = default;
    // Opens an address with the program the system associates with it.
    virtual void openAddress(const QString& address) = 0;
    // Starts the system's device manager.
    virtual void startDeviceManager() = 0;
};

// On Windows ShellExecuteA, owned by the window. Elsewhere an address opens with the desktop's
// default handler, and the device manager is the program's own overview of the serial
// devices (DeviceOverview), one window that each request shows afresh.
class SystemShell final : public Shell {
  public:
    SystemShell();
    // The overview asks facts instead of the system; facts must outlive the shell.
    explicit SystemShell(const SystemFacts& facts);
    ~SystemShell() override;
    void setOwner(QWidget* owner) { m_owner = owner; }
    // The devices the overview numbers as the port list does, what opening them found and the
    // kinds that tell each one's state from it; opened and kinds must outlive the shell.
    void setPorts(const PortMap& map, const OpenRecord& opened, const PortKinds& kinds) {
        m_map = map;
        m_opened = &opened;
        m_kinds = &kinds;
    }
    void openAddress(const QString& address) override;
    void startDeviceManager() override;

  private:
    QWidget* m_owner = nullptr;
    std::optional<PortMap> m_map;
    OpenRecord m_noneOpened;
    const OpenRecord* m_opened = &m_noneOpened;
    const PortKinds* m_kinds = nullptr;
    SteadyClock m_clock;
    std::optional<PortKinds> m_ownKinds; // while no ports are given
    SystemFacts m_system;
    const SystemFacts* m_facts = &m_system;
    QPointer<DeviceOverview> m_overview;
};
