#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QWidget;

// Modal file dialogs. The program shows real ones; tests answer from a script.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Asks where to save, proposing `proposed` (a path). `filter` lists the file types as
    // "Name (*.ext);;Other (*)", the first one chosen. Empty when the user cancels.
    virtual QString saveFileName(const QString& title, const QString& proposed,
                                 const QString& filter) = 0;
    // The same for a file that is appended to: an existing file is no question.
    virtual QString appendFileName(const QString& title, const QString& proposed,
                                   const QString& filter) = 0;
};

// Qt's file dialog over the window; it asks before it overwrites a file and adds the first
// file type's extension to a name without one.
// The program keeps no settings, but Qt's file dialog writes its last folder, history and view
// to the user's QtProject.conf when it closes. From the first dialog on, that file is one in a
// temporary folder of these dialogs, removed with them: nothing of a dialog outlasts the run.
// This moves every QSettings of the user's scope in the program (which has none of its own)
// until they go. A folder that a killed program left is removed the next time.
class QtFileDialogs final : public FileDialogs {
  public:
    // Removes the dialogs' folders in `folder` that programs which no longer run left.
    static void removeStaleFolders(const QString& folder = QDir::tempPath());

    explicit QtFileDialogs(QWidget* parent = nullptr);
    ~QtFileDialogs() override;
    QtFileDialogs(const QtFileDialogs&) = delete;
    QtFileDialogs& operator=(const QtFileDialogs&) = delete;
    void setParent(QWidget* parent) { m_parent = parent; }
    QString saveFileName(const QString& title, const QString& proposed,
                         const QString& filter) override;
    QString appendFileName(const QString& title, const QString& proposed,
                           const QString& filter) override;

  private:
    QString ask(const QString& title, const QString& proposed, const QString& filter,
                bool appending);

    QWidget* m_parent;
    std::unique_ptr<QTemporaryDir> m_settings; // made by the first dialog
    int m_settingsLock = -1;                   // holds it: it is in use
};
