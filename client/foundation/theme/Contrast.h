// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

namespace tarnwick {

/// Relative luminance of an opaque colour, as WCAG 2 defines it (0 for black, 1 for white).
double relativeLuminance(const QColor& color);

/// WCAG 2 contrast ratio of two opaque colours, from 1 (none) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);

/// `color` drawn with its alpha over the opaque `under`.
QColor compositeOver(const QColor& color, const QColor& under);

} // namespace tarnwick
