// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// The chat's backdrop: nothing, a plain fill, or a linear gradient at an angle in CSS's sense
/// (0 degrees runs upwards, 90 to the right, 180 downwards), stretched over the item as a web page
/// stretches its gradient line.
class ChatBackdropItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatBackdrop)
    /// 0 none, 1 fill, 2 gradient.
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY changed)
    /// Each a map of position (0 to 1) and color.
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY changed)

public:
    explicit ChatBackdropItem(QQuickItem* parent = nullptr);

    int kind() const { return m_kind; }
    void setKind(int kind);
    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);
    qreal angle() const { return m_angle; }
    void setAngle(qreal angle);
    QVariantList stops() const { return m_stops; }
    void setStops(const QVariantList& stops);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void restyle();

    int m_kind = 0;
    QColor m_fill;
    qreal m_angle = 180;
    QVariantList m_stops;
};

/// The ends of a CSS gradient line at `angleDegrees` across a box of `size`.
std::pair<QPointF, QPointF> cssGradientLine(qreal angleDegrees, const QSizeF& size);

} // namespace tarnwick
