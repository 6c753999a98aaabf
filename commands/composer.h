#pragma once

#include "commands/composerfields.h"

#include <QObject>
#include <QString>

class Exchange;
class QLocale;
class ReplyLines;
struct FormState;

// The 13-digit command of a Zelk box from channel, maker number, foot switch and number of
// measurements; and the normalisation of what is typed into the three boxes.
class Composer : public QObject {
    Q_OBJECT
  public:
    Composer(FormState& state, Exchange& exchange, ReplyLines& replies, ComposerFields& fields,
             QObject* parent = nullptr);

    // The command as built from the fields, without its CR.
    QString command() const;
    void Command1_Click();

    void Kanal_Change();
    void FNum_Change();
    void Anzahl_Change();

    // What a box of `width` field digits shows for a typed text.
    static QString normalise(const QString& text, int width, const QLocale& locale);
    // A field of at least `width` digits, zero-padded; empty for an empty text.
    static QString field(const QString& text, int width);
    // The command for these texts of the fields, without its CR.
    static QString commandFor(const QString& kanal, bool footSwitch, const QString& fnum,
                              const QString& anzahl);

  private:
    void change(ComposerFields::Field field, int width);

    FormState& m_state;
    Exchange& m_exchange;
    ReplyLines& m_replies;
    ComposerFields& m_fields;
};
