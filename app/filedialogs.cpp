#include "filedialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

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
