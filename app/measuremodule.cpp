#include "measuremodule.h"

#ifdef BOXTEST_MEASURE_BUILT_IN
#include "app/measurewindow.h"
#else
#include <dlfcn.h>
#endif

namespace {
using MakeWindow = MeasurePanel* (*)(const MeasureServices* services, QWidget* parent);

struct Module {
    MakeWindow make = nullptr;
    QString why;
};

// Loaded once, and never unloaded: the window lives until the program ends.
const Module& module() {
    static const Module loaded = [] {
        Module m;
#ifdef BOXTEST_MEASURE_BUILT_IN
        m.make = &boxtestMakeMeasureWindow;
#else
        // Searched for as the program's own libraries are: beside it in the build, in its own
        // folder of the system's libraries when installed.
        void* const handle = ::dlopen(BOXTEST_MEASURE_MODULE, RTLD_NOW | RTLD_LOCAL);
        void* const make = handle ? ::dlsym(handle, kMakeMeasureWindow) : nullptr;
        if (!make) m.why = QString::fromLocal8Bit(::dlerror());
        m.make = reinterpret_cast<MakeWindow>(make);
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
