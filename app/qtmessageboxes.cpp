#include "qtmessageboxes.h"

#include <QMessageBox>
#include <QPushButton>

int QtMessageBoxes::MsgBox(const QString& text, int flags, const QString& title) {
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    QString shown = text;
    box.setText(shown.replace(QChar(13), QChar('\n')));
    switch (flags & 0x70) {
    case MessageBoxes::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case 0x20:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageBoxes::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageBoxes::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct Choice {
        QPushButton* button;
        int answer;
    };
    std::vector<Choice> choices;
    auto add = [&](const QString& caption, QMessageBox::ButtonRole role, int answer) {
        choices.push_back({box.addButton(caption, role), answer});
    };
    switch (flags & 0x7) {
    case MessageBoxes::AbortRetryIgnore:
        add(QStringLiteral("Abbrechen"), QMessageBox::RejectRole, MessageBoxes::Abort);
        add(QStringLiteral("Wiederholen"), QMessageBox::AcceptRole, MessageBoxes::Retry);
        add(QStringLiteral("Ignorieren"), QMessageBox::DestructiveRole, MessageBoxes::Ignore);
        break;
    default:
        add(QStringLiteral("OK"), QMessageBox::AcceptRole, MessageBoxes::Ok);
        break;
    }
    const size_t defaultIndex = std::min<size_t>((flags >> 8) & 0x3, choices.size() - 1);
    box.setDefaultButton(choices[defaultIndex].button);
    box.setEscapeButton(choices.front().button);
    box.exec();
    for (const Choice& c : choices)
        if (box.clickedButton() == c.button) return c.answer;
    return choices.front().answer;
}
