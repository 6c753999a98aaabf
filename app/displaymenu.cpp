#include "displaymenu.h"

#include "app/clipboard.h"
#include "app/filedialogs.h"
#include "app/filesave.h"
#include "app/receivedisplay.h"
#include "app/recording.h"
#include "link/messageboxes.h"
#include "texts/texts.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {
#ifdef Q_OS_WIN
constexpr QStringView kLineBreak = u"\r\n";
#else
constexpr QStringView kLineBreak = u"\n";
#endif

} // namespace

DisplayMenu::DisplayMenu(QWidget* window, QLabel* Anzeige, QPushButton* ClearAnzeige,
                         const ReceiveDisplay& display, MessageBoxes& messages,
                         Clipboard& clipboard, FileDialogs& files, Recording& recording,
                         QObject* parent)
    : QObject(parent), m_window(window), m_Anzeige(Anzeige), m_ClearAnzeige(ClearAnzeige),
      m_display(display), m_messages(messages), m_clipboard(clipboard), m_files(files),
      m_recording(recording), m_menu(new QMenu(window)) {
    m_menu->setObjectName(QStringLiteral("AnzeigeMenu"));
    m_menu->setFont(window->font()); // a popup takes over no font by itself
    m_copy = m_menu->addAction(texts::copyEntry(), this, &DisplayMenu::copy);
    m_saveAs = m_menu->addAction(texts::saveAsEntry(), this, &DisplayMenu::saveAs);
    m_record = m_menu->addAction(texts::recordEntry());
    m_record->setObjectName(QStringLiteral("record"));
    m_record->setCheckable(true);
    m_record->setChecked(recording.running());
    connect(m_record, &QAction::triggered, this, &DisplayMenu::record);
    connect(&recording, &Recording::runningChanged, m_record, &QAction::setChecked);
    m_menu->addSeparator();
    // The button's own click, and so its rule.
    m_clear = m_menu->addAction(texts::clearEntry(), ClearAnzeige, &QPushButton::click);
    connect(m_menu, &QMenu::aboutToShow, this, &DisplayMenu::updateActions);
    window->installEventFilter(this);
    ClearAnzeige->installEventFilter(this);
}

void DisplayMenu::copy() {
    m_clipboard.setText(m_display.withLineBreaks(u"\n"));
}

void DisplayMenu::saveAs() {
    const QDir folder(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    const QString path = m_files.saveFileName(
        texts::saveTitle(), folder.filePath(texts::proposedFileName()), texts::saveFilter());
    if (path.isEmpty()) return;
    m_folder = QFileInfo(path).absolutePath();
    // The text as it is now: the display may have grown while the dialog was open.
    saveAsking(
        m_messages, path, [this] { return m_display.withLineBreaks(kLineBreak).toUtf8(); },
        texts::saveFailed);
}

void DisplayMenu::record(bool on) {
    if (!on) {
        m_recording.stop();
        return;
    }
    m_record->setChecked(false); // until the recording runs
    const QDir folder(m_folder.isEmpty() ? QDir::homePath() : m_folder);
    const QString path = m_files.appendFileName(
        texts::recordTitle(), folder.filePath(texts::proposedRecordName()), texts::recordFilter());
    if (path.isEmpty()) return;
    m_folder = QFileInfo(path).absolutePath();
    m_recording.start(path);
}

bool DisplayMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ClearAnzeige && event->type() == QEvent::EnabledChange) {
        updateActions(); // the frame may be disabled while the menu is open
    } else if (watched == m_window && event->type() == QEvent::ContextMenu) {
        // Here come the requests no control under the pointer or with the focus took.
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() == QContextMenuEvent::Keyboard) {
            m_menu->popup(m_Anzeige->mapToGlobal(m_Anzeige->contentsRect().topLeft()));
            return true;
        }
        if (m_window->childAt(request->pos()) == m_Anzeige) {
            m_menu->popup(request->globalPos());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DisplayMenu::updateActions() {
    const bool hasText = !m_display.text().isEmpty();
    m_copy->setEnabled(hasText);
    m_saveAs->setEnabled(hasText);
    m_clear->setEnabled(m_ClearAnzeige->isEnabled());
}
