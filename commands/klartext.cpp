#include "klartext.h"

#include "link/formstate.h"
#include "texts/texts.h"

QString KlarText(const QString& CodeText, const QString& BoxFormat) {
    if (BoxFormat == BoxFormats::Zelk) {
        if (CodeText == QLatin1String("E,1101")) return texts::wrongInput();
        if (CodeText == QLatin1String("E,1103")) return texts::makerUnknown();
        if (CodeText == QLatin1String("E,1104")) return texts::deviceTimedOut();
        return CodeText;
    }
    if (BoxFormat == BoxFormats::Short)
        return CodeText.size() >= 3 && CodeText[2] == '1' ? texts::deviceTimedOut() : CodeText;
    if (BoxFormat == BoxFormats::Long) {
        const QString marker = CodeText.mid(2, 3);
        return marker == QLatin1String("TO ") || marker == QLatin1String(" TO")
                   ? texts::deviceTimedOut()
                   : CodeText;
    }
    return {};
}
