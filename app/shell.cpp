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

void SystemShell::shellExecute(QWidget* owner, const QString& operation, const QString& file,
                               const QString& parameters, const QString& directory, int showMode) {
#ifdef Q_OS_WIN
    ShellExecuteA(owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr,
                  operation.toLocal8Bit().constData(), file.toLocal8Bit().constData(),
                  parameters.toLocal8Bit().constData(), directory.toLocal8Bit().constData(),
                  showMode);
#else
    Q_UNUSED(owner);
    Q_UNUSED(operation);
    Q_UNUSED(directory);
    Q_UNUSED(showMode);
    if (file == QLatin1String("mmc.exe") && parameters == QLatin1String("devmgmt.msc")) {
        for (const QString& viewer : deviceViewers()) {
            const QString path = QStandardPaths::findExecutable(viewer);
            if (!path.isEmpty()) {
                QProcess::startDetached(path, {});
                return;
            }
        }
        return;
    }
    QDesktopServices::openUrl(QUrl(file));
#endif
}
