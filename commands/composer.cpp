#include "composer.h"

#include "commands/replylines.h"
#include "link/exchange.h"
#include "link/numbertext.h"
#include "texts/chars.h"

#include <QLocale>
#include <cstdlib>

Composer::Composer(FormState& state, Exchange& exchange, ReplyLines& replies,
                   ComposerFields& fields, QObject* parent)
    : QObject(parent), m_state(state), m_exchange(exchange), m_replies(replies), m_fields(fields) {}

QString Composer::field(const QString& text, int width) {
    if (text.isEmpty()) return {};
    const long value = roundToInt16(valPrefix(text)).value_or(0);
    const QString digits = QString::number(std::labs(value)).rightJustified(width, '0');
    return value < 0 ? '-' + digits : digits;
}

QString Composer::commandFor(const QString& kanal, bool footSwitch, const QString& fnum,
                             const QString& anzahl) {
    return "1" + field(kanal, 2) + "111" + (footSwitch ? "1" : "0") + field(fnum, 3) +
           field(anzahl, 3);
}

QString Composer::command() const {
    return commandFor(m_fields.text(ComposerFields::Kanal), m_fields.footSwitch(),
                      m_fields.text(ComposerFields::FNum), m_fields.text(ComposerFields::Anzahl));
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

void Composer::change(ComposerFields::Field field, int width) {
    if (!m_state.ChangeEnabled) return;
    m_state.ChangeEnabled = false;
    m_fields.rewrite(field, normalise(m_fields.text(field), width, QLocale()));
    m_state.ChangeEnabled = true;
}

void Composer::Kanal_Change() {
    change(ComposerFields::Kanal, 2);
}
void Composer::FNum_Change() {
    change(ComposerFields::FNum, 3);
}
void Composer::Anzahl_Change() {
    change(ComposerFields::Anzahl, 3);
}
