#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>

namespace fonts {
const QStringList kSansSerif = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                "Arial"};
const QStringList kArial = {"Arial", "Liberation Sans"};

namespace {
// Whether the system has a family. Each answer asks the font configuration to resolve the
// name, which costs more than making the font: the window makes dozens of fonts of the same
// few families at start, so each family is asked once. The program adds no fonts of its own
// while it runs, so an answer holds.
bool hasFamily(const QString& family) {
    static QHash<QString, bool> known;
    const auto it = known.constFind(family);
    if (it != known.constEnd()) return *it;
    return known[family] = QFontDatabase::hasFamily(family);
}

// The first of the families the system has: asking for one it lacks costs a search for a
// substitute each time a font is made.
QStringList presentFamilies(const QStringList& families) {
    for (const QString& family : families)
        if (hasFamily(family)) return {family};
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
