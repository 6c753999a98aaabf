#include "fontwarmup.h"

#ifdef BOXTEST_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp() {
#ifdef BOXTEST_FONTCONFIG
    // Safe beside Qt: the font configuration library loads its configuration once, atomically,
    // whichever thread asks first.
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp() {
    finish();
}

void FontWarmUp::finish() {
    if (m_thread.joinable()) m_thread.join();
}
