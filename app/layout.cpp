#include "layout.h"

#include <algorithm>
#include <cmath>

ResizeLayout ResizeLayout::forOuterSize(double W, double H) {
    // 11 lines at the smallest height and one more per 250 twips; nearbyint rounds a half to
    // the even neighbour.
    const double lines = std::nearbyint((H - kMinHeight) / 250.0 + 11.0);
    return {H - 830,
            H - 3720,
            H - 4440,
            W - 6240,
            W - 6480,
            H - 4095,
            static_cast<int16_t>(std::clamp(lines, -32768.0, 32767.0))};
}
