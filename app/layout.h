#pragma once

#include <cstdint>

// Where the resizable part of the window goes for an outer window size in twips.
struct ResizeLayout {
    // The smallest outer size; the designed frame around the client area.
    static constexpr double kMinWidth = 9165;
    static constexpr double kMinHeight = 7575;
    static constexpr double kFrameWidth = 150;
    static constexpr double kFrameHeight = 375;

    double bottomRowTop;
    double frame2Height;
    double anzeigeHeight;
    double frame2Width;
    double anzeigeWidth;
    double clearTop;
    int16_t displayLines;

    static ResizeLayout forOuterSize(double W, double H);
};
