#include "filedialogs.h"

#include "app/leftovers.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QString kFolderPrefix = QStringLiteral("boxtest-");

void setUserSettingsPath(const QString& path) {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}
} // namespace

void QtFileDialogs::removeStaleFolders(const QString& folder) {
    static const QRegularExpression ours("^" + kFolderPrefix + "[A-Za-z0-9]{6}$");
    leftovers::removeStale(folder, ours, leftovers::Kind::Folder);
}

QtFileDialogs::QtFileDialogs(QWidget* parent) : m_parent(parent) {}

QtFileDialogs::~QtFileDialogs() {
    if (m_settings)
        setUserSettingsPath(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#ifndef Q_OS_WIN
    if (m_settingsLock >= 0) ::close(m_settingsLock);
#endif
}

QString QtFileDialogs::saveFileName(const QString& title, const QString& proposed,
                                    const QString& filter) {
    return ask(title, proposed, filter, false);
}

QString QtFileDialogs::appendFileName(const QString& title, const QString& proposed,
                                      const QString& filter) {
    return ask(title, proposed, filter, true);
}

QString QtFileDialogs::ask(const QString& title, const QString& proposed, const QString& filter,
                           bool appending) {
    if (!m_settings) {
        removeStaleFolders();
        m_settings = std::make_unique<QTemporaryDir>(QDir::tempPath() + '/' + kFolderPrefix +
                                                     QStringLiteral("XXXXXX"));
#ifndef Q_OS_WIN
        if (m_settings->isValid()) {
            m_settingsLock = ::open(QFile::encodeName(m_settings->path()).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            leftovers::holdLock(m_settingsLock);
        }
#endif
        // Without a folder of its own the dialog's state goes nowhere rather than to the
        // user's.
        setUserSettingsPath(m_settings->isValid() ? m_settings->path()
                                                  : QStringLiteral("/dev/null"));
    }
    QFileDialog dialog(m_parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, appending);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "Text (*.txt)" gives "txt".
    const QRegularExpressionMatch suffix =
        QRegularExpression(QStringLiteral(R"(\(\*\.(\w+)\))")).match(filter);
    if (suffix.hasMatch()) dialog.setDefaultSuffix(suffix.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}
