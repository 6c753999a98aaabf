#include "filedialogs.h"

#include "app/leftovers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
const QString kFolderPrefix = QStringLiteral("boxtest-");
constexpr QByteArrayView kFolderPrefixBytes = "boxtest-";

// Qt's dialog writes sizes and dates as the system's locale does, and a system without one (C)
// gives "3 bytes" and "5 Mar 2026" in a German dialog. The listing writes them in German.
class GermanListing final : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files ||
            (index.column() != kSize && index.column() != kDate))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSize)
            return files->isDir(source) ? QString()
                                        : m_german.formattedDataSize(files->size(source));
        return m_german.toString(files->lastModified(source), QLocale::ShortFormat);
    }

  private:
    // The columns of QFileSystemModel.
    static constexpr int kSize = 1;
    static constexpr int kDate = 3;
    const QLocale m_german{QLocale::German, QLocale::Germany};
};

// The list's columns wide enough for what they hold; the name takes the rest.
void showWholeColumns(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void setUserSettingsPath(const QString& path) {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}
} // namespace

void QtFileDialogs::removeStaleFolders(const QString& folder) {
    // boxtest-XXXXXX, as the dialogs' folder is made
    leftovers::removeStale(
        folder,
        [](QByteArrayView name) {
            return name.size() == kFolderPrefixBytes.size() + 6 &&
                   leftovers::endsInTagged(name, kFolderPrefixBytes);
        },
        leftovers::Kind::Folder);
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
    dialog.setProxyModel(new GermanListing(&dialog));
    showWholeColumns(dialog);
    // Wide enough for a long name beside a whole size, type and date.
    dialog.resize(std::max(dialog.width(), dialog.fontMetrics().averageCharWidth() * 110),
                  dialog.height());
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
