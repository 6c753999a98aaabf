#include "makecomnum.h"

#include "link/numbertext.h"

int16_t MakeComNum(const QString& ComText) {
    qsizetype first = 0;
    while (first < ComText.size() && !(ComText[first] >= '0' && ComText[first] <= '9'))
        ++first;
    return roundToInt16(valPrefix(ComText.mid(first))).value_or(0);
}
