#include "measuremodule.h"

#ifdef BOXTEST_MEASURE_BUILT_IN
#include "app/measurewindow.h"
#else
#include "link/modulefunction.h"
#endif

namespace {
using MakeWindow = MeasurePanel* (*)(const MeasureServices* services, QWidget* parent);

struct Module {
    MakeWindow make = nullptr;
    QString why;
};

// Loaded once: the window lives until the program ends.
const Module& module() {
    static const Module loaded = [] {
        Module m;
#ifdef BOXTEST_MEASURE_BUILT_IN
        m.make = &boxtestMakeMeasureWindow;
#else
        m.make = reinterpret_cast<MakeWindow>(
            moduleFunction(BOXTEST_MEASURE_MODULE, kMakeMeasureWindow, m.why));
#endif
        return m;
    }();
    return loaded;
}
} // namespace

MeasurePanel* loadMeasureWindow(const MeasureServices& services, QWidget* parent, QString& why) {
    const Module& m = module();
    if (!m.make) {
        why = m.why;
        return nullptr;
    }
    return m.make(&services, parent);
}
