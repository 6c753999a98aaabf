#pragma once

#include "app/measurepanel.h"

// The measurement window from its module (boxtest-measure), loaded the first time the window
// opens and then kept: the module brings Qt Charts, which the tool's start would otherwise pay
// for in time and memory. nullptr, and why in the loader's words, where the module cannot be
// loaded (an installation that lacks it or the chart library).
MeasurePanel* loadMeasureWindow(const MeasureServices& services, QWidget* parent, QString& why);

// The name of the function the module makes the window with.
inline constexpr char kMakeMeasureWindow[] = "boxtestMakeMeasureWindow";
