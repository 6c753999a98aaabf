#include "shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>
#endif

const QStringList& SystemShell::deviceViewers() {
    static const QStringList viewers = {"hardinfo2", "hardinfo", "kinfocenter", "lshw-gtk",
                                        "gnome-system-monitor"};
    return viewers;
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
    for (const QString& viewer : deviceViewers()) {
        const QString path = QStandardPaths::findExecutable(viewer);
        if (!path.isEmpty()) {
            QProcess::startDetached(path, {});
            return;
        }
    }
}
#endif
