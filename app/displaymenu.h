#pragma once

#include <QObject>
#include <QString>

class Clipboard;
class FileDialogs;
class MessageBoxes;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class ReceiveDisplay;
class Recording;

// The receive display's context menu: copy the display's text, save it to a file, record the
// traffic to a file (checked while a recording runs), and clear the display as ClearAnzeige does
// while that button is enabled. It opens on a right click on Anzeige, also
// while its frame is disabled (after a disconnect the text is still worth keeping), and on the
// context-menu key wherever the focused control has no menu of its own. Anzeige takes no focus
// for it: the menu lives on the window, which receives what the display and its frame pass on.
class DisplayMenu : public QObject {
    Q_OBJECT
  public:
    DisplayMenu(QWidget* window, QLabel* Anzeige, QPushButton* ClearAnzeige,
                const ReceiveDisplay& display, MessageBoxes& messages, Clipboard& clipboard,
                FileDialogs& files, Recording& recording, QObject* parent = nullptr);

    // The whole text, each line end a line break.
    void copy();
    // Asks for a file and writes the text there as UTF-8, with the platform's line ends.
    void saveAs();
    // Starts a traffic log in a file the user chooses, or stops the one that runs.
    void record(bool on);
    // The menu, for entries of other parts of the window.
    QMenu* menu() const { return m_menu; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateActions();

    QWidget* m_window;
    QLabel* m_Anzeige;
    QPushButton* m_ClearAnzeige;
    const ReceiveDisplay& m_display;
    MessageBoxes& m_messages;
    Clipboard& m_clipboard;
    FileDialogs& m_files;
    Recording& m_recording;
    QMenu* m_menu;
    QAction* m_copy;
    QAction* m_saveAs;
    QAction* m_record;
    QAction* m_clear;
    QString m_folder; // where the last file went, proposed again in this run
};
