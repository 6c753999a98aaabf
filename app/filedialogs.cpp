#include "filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {
void setUserSettingsPath(const QString& path) {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}
} // namespace

QtFileDialogs::QtFileDialogs(QWidget* parent) : m_parent(parent) {}

QtFileDialogs::~QtFileDialogs() {
    if (m_settings)
        setUserSettingsPath(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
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
        m_settings =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/boxtest-XXXXXX"));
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
