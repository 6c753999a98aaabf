#include "qtmessageboxes.h"

#include "texts/chars.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <vector>

namespace {
struct Button {
    QDialogButtonBox::StandardButton standard;
    const char* qtWord; // Qt's untranslated word for it
    const char* german; // its German word, for where Qt speaks only English
    int answer;
};
const Button kOk{QDialogButtonBox::Ok, "OK", "OK", MessageBoxes::Ok};
const Button kCancel{QDialogButtonBox::Cancel, "Cancel", "Abbrechen", MessageBoxes::Cancel};
const Button kAbort{QDialogButtonBox::Abort, "Abort", "Abbrechen", MessageBoxes::Abort};
const Button kRetry{QDialogButtonBox::Retry, "Retry", "Wiederholen", MessageBoxes::Retry};
const Button kIgnore{QDialogButtonBox::Ignore, "Ignore", "Ignorieren", MessageBoxes::Ignore};
const Button kYes{QDialogButtonBox::Yes, "&Yes", "&Ja", MessageBoxes::Yes};
const Button kNo{QDialogButtonBox::No, "&No", "&Nein", MessageBoxes::No};

// The button that gives `answer`.
const Button& buttonFor(Message::Answer answer) {
    switch (answer) {
    case Message::Cancel:
        return kCancel;
    case Message::Abort:
        return kAbort;
    case Message::Retry:
        return kRetry;
    case Message::Ignore:
        return kIgnore;
    case Message::Yes:
        return kYes;
    case Message::No:
        return kNo;
    case Message::Ok:
        break;
    }
    return kOk;
}

// The word the platform puts on the standard button, unless it is Qt's untranslated English.
QString platformWord(const Button& b) {
    QDialogButtonBox probe;
    const QString word = probe.addButton(b.standard)->text();
    return word == QLatin1String(b.qtWord) ? QString::fromUtf8(b.german) : word;
}

QMessageBox::Icon iconFor(int flags) {
    switch (Message::icon(flags)) {
    case Message::Icon::Critical:
        return QMessageBox::Critical;
    case Message::Icon::Question:
        return QMessageBox::Question;
    case Message::Icon::Exclamation:
        return QMessageBox::Warning;
    case Message::Icon::Information:
        return QMessageBox::Information;
    case Message::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

int QtMessageBoxes::show(const Message& message) {
    const int flags = message.flags;
    QMessageBox box(m_parent);
    box.setWindowTitle(message.title);
    box.setTextFormat(Qt::PlainText);
    QString shown = message.text;
    box.setText(shown.replace(CR, QChar('\n')));
    if (!message.detail.isEmpty()) {
        QString detail = message.detail;
        box.setInformativeText(detail.replace(CR, QChar('\n')));
        // The detail names devices, and the box's text format does not reach it: plain text
        // here too, whatever the name holds.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box.setIcon(iconFor(flags));

    struct Choice {
        QPushButton* button;
        int answer;
    };
    std::vector<Choice> choices;
    const Choice* escape = nullptr;
    // One role for all keeps them in the order they are added, on every platform's layout.
    for (const Message::Answer answer : Message::buttons(flags)) {
        const Button& b = buttonFor(answer);
        choices.push_back({box.addButton(platformWord(b), QMessageBox::ActionRole), b.answer});
    }
    // Windows: Escape and the close box answer Cancel; without Cancel, OK; a box with neither
    // (Abort/Retry/Ignore, Yes/No) cannot be closed but by one of its buttons.
    for (const int answer : {MessageBoxes::Cancel, MessageBoxes::Ok})
        for (const Choice& c : choices)
            if (!escape && c.answer == answer) escape = &c;
    if (escape) {
        box.setEscapeButton(escape->button);
    } else {
        // QMessageBox then ignores Escape and close events; this also hides the close box.
        box.setWindowFlag(Qt::CustomizeWindowHint);
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    box.setDefaultButton(choices[size_t(Message::defaultIndex(flags))].button);
    box.exec();
    for (const Choice& c : choices)
        if (box.clickedButton() == c.button) return c.answer;
    // Gone without a choice, as when the program ends: the answer of Escape, or the first
    // button, which for Abort/Retry/Ignore ends what asked.
    return escape ? escape->answer : choices.front().answer;
}

QTranslator* installQtGerman(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
