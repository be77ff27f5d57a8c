// SPDX-License-Identifier: MIT
#include "foundation/theme/Contrast.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

// sRGB decoding: for example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
double linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    // Alpha is ignored; for a translucent colour, use compositeOver first.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Taking the larger luminance on top makes argument order irrelevant. White and black give
    // 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor compositeOver(const QColor& color, const QColor& under) {
    const QColor top = color.toRgb();
    const QColor bottom = under.toRgb();
    // The result is opaque and under's alpha is ignored. Example: white at 0.10 over black gives
    // 0.1 in each channel.
    const float alpha = top.alphaF();
    const auto mix = [alpha](float a, float b) {
        return a * alpha + b * (1 - alpha);
    };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

} // namespace tarnwick
