#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Hands a request to the operating system's shell and returns at once, with the arguments of
// the Windows ShellExecute call. Results are not reported.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual void shellExecute(QWidget* owner, const QString& operation, const QString& file,
                              const QString& parameters, const QString& directory,
                              int showMode) = 0;
};

// ShellExecuteA on Windows. Elsewhere an address opens with the desktop's default handler and
// the device manager becomes the first hardware viewer installed, if any.
class SystemShell final : public Shell {
  public:
    void shellExecute(QWidget* owner, const QString& operation, const QString& file,
                      const QString& parameters, const QString& directory, int showMode) override;

    // The viewers tried in place of the Windows device manager, first found wins.
    static const QStringList& deviceViewers();
};
