#include "klartext.h"

namespace {
const QString kTimeOut = QStringLiteral("Time Out, Gerät fehlt");
}

QString KlarText(const QString& CodeText, const QString& BoxFormat) {
    if (BoxFormat == QLatin1String("Zelk")) {
        if (CodeText == QLatin1String("E,1101")) return QStringLiteral("Falsche Eingabe");
        if (CodeText == QLatin1String("E,1103")) return QStringLiteral("Messmittel nicht bekannt");
        if (CodeText == QLatin1String("E,1104")) return kTimeOut;
        return CodeText;
    }
    if (BoxFormat == QLatin1String("MUX10"))
        return CodeText.size() >= 3 && CodeText[2] == '1' ? kTimeOut : CodeText;
    if (BoxFormat == QLatin1String("MUX50")) {
        const QString marker = CodeText.mid(2, 3);
        return marker == QLatin1String("TO ") || marker == QLatin1String(" TO") ? kTimeOut
                                                                                : CodeText;
    }
    return {};
}
