#include "filedialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

QString QtFileDialogs::saveFileName(const QString& title, const QString& proposed,
                                    const QString& filter) {
    QFileDialog dialog(m_parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "Text (*.txt)" gives "txt".
    const QRegularExpressionMatch suffix =
        QRegularExpression(QStringLiteral(R"(\(\*\.(\w+)\))")).match(filter);
    if (suffix.hasMatch()) dialog.setDefaultSuffix(suffix.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}
