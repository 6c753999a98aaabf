#include "app/decimalspinbox.h"

#include "measure/typednumber.h"

#include <algorithm>

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QString DecimalSpinBox::withoutAffixes(const QString& text) const {
    QString t = text;
    for (const QString& p : {prefix(), prefix().trimmed()})
        if (!p.isEmpty() && t.startsWith(p)) {
            t.remove(0, p.size());
            break;
        }
    for (const QString& s : {suffix(), suffix().trimmed()})
        if (!s.isEmpty() && t.endsWith(s)) {
            t.chop(s.size());
            break;
        }
    return t.trimmed();
}

QValidator::State DecimalSpinBox::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    const QString text = withoutAffixes(input);
    const TypedNumber typed = TypedNumber::read(text);
    if (typed.isEmpty()) return QValidator::Intermediate;
    if (!typed.isNumber()) {
        // On the way to a number ("-", "1,"): one more digit makes it one.
        const bool begun = TypedNumber::read(text + '0').isNumber();
        return begun && !(text.startsWith('-') && minimum() >= 0) ? QValidator::Intermediate
                                                                  : QValidator::Invalid;
    }
    // No more decimals than the box shows: it would round them away unseen.
    const qsizetype separator = std::max(text.indexOf('.'), text.indexOf(','));
    if (separator >= 0 && text.size() - separator - 1 > decimals()) return QValidator::Invalid;
    if (typed.value < 0 && minimum() >= 0) return QValidator::Invalid;
    if (typed.value > maximum()) return QValidator::Invalid;
    if (typed.value < minimum()) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

double DecimalSpinBox::valueFromText(const QString& text) const {
    const TypedNumber typed = TypedNumber::read(withoutAffixes(text));
    return typed.isNumber() ? typed.value : value();
}

void DecimalSpinBox::fixup(QString& input) const {
    Q_UNUSED(input);
}
