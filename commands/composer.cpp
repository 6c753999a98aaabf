#include "composer.h"

#include "commands/replylines.h"
#include "link/exchange.h"
#include "link/numbertext.h"
#include "texts/chars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

Composer::Composer(FormState& state, Exchange& exchange, ReplyLines& replies, QComboBox* Kanal,
                   QComboBox* FNum, QCheckBox* Fusstaster, QComboBox* Anzahl, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_replies(replies), m_Kanal(Kanal),
      m_FNum(FNum), m_Fusstaster(Fusstaster), m_Anzahl(Anzahl) {}

QString Composer::field(const QString& text, int width) {
    if (text.isEmpty()) return {};
    const long value = roundToInt16(valPrefix(text)).value_or(0);
    const QString digits = QString::number(std::labs(value)).rightJustified(width, '0');
    return value < 0 ? '-' + digits : digits;
}

QString Composer::command() const {
    return "1" + field(m_Kanal->currentText(), 2) + "111" +
           (m_Fusstaster->isChecked() ? "1" : "0") + field(m_FNum->currentText(), 3) +
           field(m_Anzahl->currentText(), 3);
}

void Composer::Command1_Click() {
    m_exchange.Wait4Com(command() + CR, 3.0f);
    m_replies.AppendReplyLine(m_state.Response);
}

QString Composer::normalise(const QString& text, int width, const QLocale& locale) {
    if (!isNumericText(text, locale)) return {};
    const auto value = roundToInt16(valPrefix(text.left(width)));
    return value ? QString::number(*value) : QString();
}

void Composer::change(QComboBox* box, int width) {
    if (!m_state.ChangeEnabled) return;
    m_state.ChangeEnabled = false;
    box->setEditText(normalise(box->currentText(), width, QLocale()));
    if (box->lineEdit()) box->lineEdit()->end(false);
    m_state.ChangeEnabled = true;
}

void Composer::Kanal_Change() {
    change(m_Kanal, 2);
}
void Composer::FNum_Change() {
    change(m_FNum, 3);
}
void Composer::Anzahl_Change() {
    change(m_Anzahl, 3);
}
