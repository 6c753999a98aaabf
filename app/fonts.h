#pragma once

#include <QFont>
#include <QStringList>

// The window's fonts. Its layout is measured in the metrics of the old Windows fonts, which
// Liberation Sans shares with Arial.
namespace fonts {
// The window's sans serif, and Arial, each with the fonts that stand in for it.
extern const QStringList kSansSerif;
extern const QStringList kArial;

// A font of the first of `families` the system has, at `points`.
QFont named(const QStringList& families, double points, bool underline = false);

// Everything the program draws without a font of its own (message boxes, file dialogs, menus,
// tool tips, other windows) takes the window's sans serif, at the size the system gives.
void useTheWindowsFamilyEverywhere();
} // namespace fonts
