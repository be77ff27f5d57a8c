// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/theme/Contrast.h"
#include "foundation/theme/Theme.h"

#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <cmath>

namespace tarnwick::test {

/// Finds the visible texts of a rendered window that are hard to read: each text's colour,
/// with the opacity it is drawn at, against the colour most of its box shows once the texts are
/// hidden. Body text needs 4.5:1 and large text 3:1 (WCAG 2 AA); a lone symbol glyph is a
/// graphic and needs 3:1; disabled controls and colour emoji (which bring their own colours) are
/// exempt.
class ContrastCheck {
public:
    explicit ContrastCheck(QQuickWindow& window)
        : m_window(window) {}

    /// One line per text below its minimum: the text, both colours and the ratio.
    QStringList problems() {
        QList<QQuickItem*> texts;
        collect(m_window.contentItem(), texts);

        QList<qreal> opacities;
        for (QQuickItem* text : texts) {
            opacities << text->opacity();
            text->setOpacity(0);
        }
        const QImage behind = m_window.grabWindow();
        for (qsizetype i = 0; i < texts.size(); ++i)
            texts[i]->setOpacity(opacities[i]);

        QStringList found;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QQuickItem* text = texts[i];
            const QRectF box = text->mapRectToScene(text->boundingRect());
            const std::optional<QColor> background = dominantColour(behind, box);
            if (!background)
                continue;
            QColor colour = text->property("color").value<QColor>();
            colour.setAlphaF(colour.alphaF() * static_cast<float>(opacities[i] * inheritedOpacity(text)));
            const QColor drawn = compositeOver(colour, *background);
            const double ratio = contrastRatio(drawn, *background);
            if (ratio + 1e-6 < minimumFor(text))
                found << QStringLiteral("\"%1\": %2 on %3, %4:1")
                             .arg(text->property("text").toString(), drawn.name(), background->name())
                             .arg(ratio, 0, 'f', 2);
        }
        return found;
    }

    /// How many texts the last check looked at; a check that saw nothing proves nothing.
    qsizetype checkedCount() {
        QList<QQuickItem*> texts;
        collect(m_window.contentItem(), texts);
        return texts.size();
    }

private:
    static bool isText(const QQuickItem* item) {
        return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
               item->inherits("QQuickTextEdit");
    }

    static void collect(QQuickItem* item, QList<QQuickItem*>& texts) {
        if (!item->isVisible() || item->opacity() <= 0.01)
            return;
        if (isText(item) && item->isEnabled() && !item->property("text").toString().trimmed().isEmpty() &&
            item->width() > 0 && item->height() > 0 && !isEmoji(item))
            texts << item;
        for (QQuickItem* child : item->childItems())
            collect(child, texts);
    }

    static double inheritedOpacity(const QQuickItem* item) {
        double opacity = 1;
        for (const QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem())
            opacity *= parent->opacity();
        return opacity;
    }

    static bool isEmoji(const QQuickItem* text) {
        return text->property("font").value<QFont>().family() == Theme::emojiFamily();
    }

    // One symbol (a star, an arrow) is an icon: the non-text minimum applies.
    static bool isGlyph(const QQuickItem* text) {
        const QString shown = text->property("text").toString().trimmed();
        const uint first = shown.isEmpty() ? 0 : shown.toUcs4().front();
        return shown.toUcs4().size() == 1 && (QChar::category(first) == QChar::Symbol_Other ||
                                              QChar::category(first) == QChar::Symbol_Math);
    }

    static double minimumFor(const QQuickItem* text) {
        if (isGlyph(text))
            return 3.0;
        const QFont font = text->property("font").value<QFont>();
        const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 4 / 3);
        const bool large = pixels >= 24 || (font.bold() && pixels >= 19);
        return large ? 3.0 : 4.5;
    }

    // The colour most pixels of the box have; none when the box lies outside the window.
    std::optional<QColor> dominantColour(const QImage& image, const QRectF& box) const {
        const qreal ratio = image.devicePixelRatio();
        const QRect pixels = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & image.rect();
        if (pixels.isEmpty())
            return std::nullopt;
        QHash<QRgb, int> counts;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                ++counts[image.pixel(x, y) | 0xff000000u];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        }
        return QColor::fromRgb(best);
    }

    QQuickWindow& m_window;
};

} // namespace tarnwick::test
