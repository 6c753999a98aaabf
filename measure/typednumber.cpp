#include "measure/typednumber.h"

#include <QByteArray>
#include <QLocale>
#include <cmath>

TypedNumber TypedNumber::read(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    const TypedNumber refused{Kind::Refused};
    // Rewritten as the C locale writes it, which reads nothing but digits and a point then.
    QByteArray plain;
    plain.reserve(text.size());
    qsizetype at = 0;
    if (text.front() == '+' || text.front() == '-') {
        if (text.front() == '-') plain += '-';
        ++at;
    }
    qsizetype whole = 0;
    qsizetype fraction = 0;
    bool separator = false;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c >= '0' && c <= '9') {
            plain += char(c.unicode());
            ++(separator ? fraction : whole);
        } else if ((c == '.' || c == ',') && !separator) {
            plain += '.';
            separator = true;
        } else {
            return refused;
        }
    }
    if (separator ? fraction == 0 : whole == 0) return refused;
    bool ok = false;
    // Not ok beyond the range of a double, and for a value too small for one to tell from 0.
    const double value = QLocale::c().toDouble(QLatin1String(plain), &ok);
    if (!ok || !std::isfinite(value)) return refused;
    return {Kind::Number, value == 0 ? 0.0 : value};
}
