#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace fonts {
const QStringList kSansSerif = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                "Arial"};
const QStringList kArial = {"Arial", "Liberation Sans"};

namespace {
// The first of the families the system has: asking for one it lacks costs a search for a
// substitute each time a font is made.
QStringList presentFamilies(const QStringList& families) {
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family)) return {family};
    return families;
}
} // namespace

QFont named(const QStringList& families, double points, bool underline) {
    QFont font;
    font.setFamilies(presentFamilies(families));
    font.setPointSizeF(points);
    font.setUnderline(underline);
    return font;
}

void useTheWindowsFamilyEverywhere() {
    QFont font = QApplication::font();
    font.setFamilies(presentFamilies(kSansSerif));
    QApplication::setFont(font);
}
} // namespace fonts
