#include "shell.h"

#include "app/deviceoverview.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_WIN
// <windows.h> first, in a block of its own so that sorting includes cannot move it: the shell's
// header uses its types without including it.
#include <windows.h>

// after <windows.h>
#include <shellapi.h>
#endif

SystemShell::SystemShell() = default;

SystemShell::SystemShell(const SystemFacts& facts) : m_facts(&facts) {}

SystemShell::~SystemShell() {
    delete m_overview; // unless its owner has taken it along
}

#ifdef Q_OS_WIN
namespace {
// "open" with no directory, shown normally; an empty text is an empty string, not null.
void shellOpen(QWidget* owner, const QString& file, const QString& parameters) {
    ShellExecuteA(owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr, "open",
                  file.toLocal8Bit().constData(), parameters.toLocal8Bit().constData(), "",
                  SW_SHOWNORMAL);
}
} // namespace

void SystemShell::openAddress(const QString& address) {
    shellOpen(m_owner, address, QString());
}

void SystemShell::startDeviceManager() {
    shellOpen(m_owner, QStringLiteral("mmc.exe"), QStringLiteral("devmgmt.msc"));
}
#else
void SystemShell::openAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

void SystemShell::startDeviceManager() {
    if (!m_map) m_map.emplace(QStringList(), true);
    if (!m_kinds) m_kinds = &m_ownKinds.emplace(*m_map, m_noneOpened, m_clock, m_facts);
    if (m_overview) {
        m_overview->refresh();
    } else {
        m_overview = new DeviceOverview(*m_map, *m_kinds, *m_facts, *m_opened, m_owner);
        m_overview->setWindowFlag(Qt::Window); // a window of its own beside the main window
    }
    m_overview->show();
    m_overview->raise();
    m_overview->activateWindow();
}
#endif
