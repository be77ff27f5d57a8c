// SPDX-License-Identifier: MIT
#include "room/look/ChatBackdropItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace tarnwick {

// Works out the two ends of the gradient line. The angle becomes a unit direction in screen space,
// where y grows downwards. For example, 90 degrees on a 200 by 100 box gives a direction of about
// (1, 0) and a length of 200, so the ends are (0, 50) and (200, 50). At 180 degrees the line runs
// from (100, 0) to (100, 100), top to bottom.
std::pair<QPointF, QPointF> cssGradientLine(qreal angleDegrees, const QSizeF& size) {
    const qreal radians = angleDegrees * std::numbers::pi / 180;
    // The line passes through the centre; its length reaches the corners the angle points at.
    const QPointF direction(std::sin(radians), -std::cos(radians));
    // The length is the box projected onto the direction, |w sin| + |h cos|, so lines through the
    // two far corners at right angles meet the ends. On a 100 by 100 box at 45 degrees this is
    // about 141.4, giving ends (0, 100) at bottom left and (100, 0) at top right.
    const qreal length = std::abs(size.width() * direction.x()) + std::abs(size.height() * direction.y());
    const QPointF centre(size.width() / 2, size.height() / 2);
    const QPointF half = direction * (length / 2);
    return {centre - half, centre + half};
}

ChatBackdropItem::ChatBackdropItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
}

// The single changed signal is the NOTIFY of all four properties, so one emit refreshes every
// binding on them. update() then schedules a new paint().
void ChatBackdropItem::restyle() {
    emit changed();
    update();
}

// std::exchange stores the new value and hands back the old one. Only a real change notifies and
// repaints, so a binding that writes the same kind again does nothing.
void ChatBackdropItem::setKind(int kind) {
    if (std::exchange(m_kind, kind) != kind)
        restyle();
}

void ChatBackdropItem::setFill(const QColor& fill) {
    if (std::exchange(m_fill, fill) != fill)
        restyle();
}

void ChatBackdropItem::setAngle(qreal angle) {
    if (std::exchange(m_angle, angle) != angle)
        restyle();
}

void ChatBackdropItem::setStops(const QVariantList& stops) {
    if (std::exchange(m_stops, stops) != stops)
        restyle();
}

// Any kind other than 1 or 2 paints nothing and leaves the item transparent. Each stop is read as
// a map, and a stop without a position reads as 0, since an empty QVariant converts to 0.
void ChatBackdropItem::paint(QPainter* painter) {
    const QRectF box(QPointF(0, 0), size());
    if (m_kind == 1) {
        painter->fillRect(box, m_fill);
    } else if (m_kind == 2) {
        const auto [start, end] = cssGradientLine(m_angle, size());
        QLinearGradient gradient(start, end);
        for (const QVariant& stop : m_stops) {
            const QVariantMap map = stop.toMap();
            gradient.setColorAt(map.value(QStringLiteral("position")).toReal(),
                                map.value(QStringLiteral("color")).value<QColor>());
        }
        painter->fillRect(box, gradient);
    }
}

} // namespace tarnwick
