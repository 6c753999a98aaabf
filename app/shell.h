#pragma once

#include <QString>
#include <QStringList>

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
// default handler, and the device manager is the first hardware viewer installed, if any.
class SystemShell final : public Shell {
  public:
    void setOwner(QWidget* owner) { m_owner = owner; }
    void openAddress(const QString& address) override;
    void startDeviceManager() override;

    // The viewers tried in place of the Windows device manager, first found wins.
    static const QStringList& deviceViewers();

  private:
    QWidget* m_owner = nullptr;
};
