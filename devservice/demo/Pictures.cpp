// SPDX-License-Identifier: MIT
#include "devservice/demo/Pictures.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace tarnwick::devservice::demo {

namespace {

// Encodes into a QByteArray in memory through a QBuffer, so no file is written. The bytes are
// returned as save() left them.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shapes only, no text: drawing text would need a GUI application and fonts.
QImage gradientDisc(QColor from, QColor to, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally, from the top-left corner (`from`) to the bottom-right corner
    // (`to`).
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRect(0, 0, size, size);
    // Overlays a translucent white disc (alpha 90 of 255), a little below centre. For size 96 the
    // centre is (48, 52.8) and the radius is 26.88.
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawEllipse(QPointF(size * 0.5, size * 0.55), size * 0.28, size * 0.28);
    return image;
}

} // namespace

// Known names are drawn once and then served from `cache`. Unknown names return nullopt and are
// never cached.
std::optional<QByteArray> zonePicture(const QString& name) {
    static QHash<QString, QByteArray> cache;
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    QImage image;
    if (name == QLatin1String("gulf"))
        image = gradientDisc(QColor(0x0e, 0xa5, 0xe9), QColor(0x16, 0xa3, 0x4a), 96);
    else if (name == QLatin1String("levant"))
        image = gradientDisc(QColor(0x65, 0xa3, 0x0d), QColor(0xca, 0x8a, 0x04), 96);
    else
        return std::nullopt;
    // insert() returns an iterator to the stored bytes, and the caller gets its own copy of that
    // value.
    return cache.insert(name, png(image)).value();
}

QByteArray chatPicture(quint32 pattern) {
    // Both hues come from one number. For pattern 1000, `from` has hue 1000 % 360 = 280 and `to`
    // has hue (1000 / 7) % 360 = 142.
    const QColor from = QColor::fromHsv(static_cast<int>(pattern % 360), 180, 230);
    const QColor to = QColor::fromHsv(static_cast<int>((pattern / 7) % 360), 200, 160);
    return png(gradientDisc(from, to, 256));
}

} // namespace tarnwick::devservice::demo
