#pragma once

#include <QObject>
#include <QString>

class Exchange;
class QCheckBox;
class QComboBox;
class QLocale;
class ReplyLines;
struct FormState;

// The 13-digit command of a Zelk box from channel, maker number, foot switch and number of
// measurements; and the normalisation of what is typed into the three boxes.
class Composer : public QObject {
    Q_OBJECT
  public:
    Composer(FormState& state, Exchange& exchange, ReplyLines& replies, QComboBox* Kanal,
             QComboBox* FNum, QCheckBox* Fusstaster, QComboBox* Anzahl, QObject* parent = nullptr);

    // The command as built from the controls, without its CR.
    QString command() const;
    void Command1_Click();

    void Kanal_Change();
    void FNum_Change();
    void Anzahl_Change();

    // What a box of `width` field digits shows for a typed text.
    static QString normalise(const QString& text, int width, const QLocale& locale);
    // A field of at least `width` digits, zero-padded; empty for an empty text.
    static QString field(const QString& text, int width);

  private:
    void change(QComboBox* box, int width);

    FormState& m_state;
    Exchange& m_exchange;
    ReplyLines& m_replies;
    QComboBox* m_Kanal;
    QComboBox* m_FNum;
    QCheckBox* m_Fusstaster;
    QComboBox* m_Anzahl;
};
