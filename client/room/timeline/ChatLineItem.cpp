// SPDX-License-Identifier: MIT
#include "room/timeline/ChatLineItem.h"

#include "controls/emoji/EmojiImageProvider.h"
#include "controls/emoji/EmojiImages.h"
#include "foundation/context/WindowContext.h"
#include "foundation/theme/Theme.h"
#include "room/composer/Smileys.h"
#include "room/records/Avatars.h"
#include "room/timeline/Mention.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <cmath>

namespace tarnwick {
namespace {

// place() measures and elides the name with this font and paintChatLine draws with it, so the
// measured width and the drawn text agree.
QFont nameFont() {
    QFont font;
    font.setPixelSize(Theme::fontSm());
    font.setBold(true);
    return font;
}

// The classic header's time is measured in place() and drawn in paintChatLine with this same font.
QFont timeFont() {
    QFont font;
    font.setPixelSize(Theme::fontXs());
    return font;
}

/// The edge of the avatar's emoji picture: a little over half the disc, as the avatar elsewhere.
int avatarEmojiEdge(qreal disc) {
    // For example, a 30-pixel disc gives 30 * 0.55 / 1.2 = 13.75, rounded to 14 before
    // emojiImageSize.
    return emojiImageSize(int(std::lround(disc * 0.55 / 1.2)));
}

/// Where a text of `metrics` sits centred in `box`, as a Text item's: its baseline, the text's
/// height rounded up as Text rounds it.
qreal centredBaseline(const QRectF& box, const QFontMetricsF& metrics) {
    // For example, a box at top 0 and 20 high, with a font height of 15.3 (rounded up to 16) and
    // an ascent of 12, gives a baseline of (20 - 16) / 2 + 12 = 14.
    return box.top() + (box.height() - std::ceil(metrics.height())) / 2 + metrics.ascent();
}

// Reports whether the field really changed, so setters emit and lay out again only on a change.
// Setting an equal value does nothing.
template <class T> bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

ChatLineItem::ChatLineItem(QQuickItem* parent)
    : QQuickItem(parent) {
    // Without this flag the scene graph never calls updatePaintNode for the item.
    setFlag(ItemHasContents);
}

ChatLineItem::~ChatLineItem() = default;

void ChatLineItem::setModern(bool modern) {
    if (assign(m_modern, modern)) {
        emit modernChanged();
        relayout();
    }
}

// Text, bold and size all shape the laid-out body, so each rebuilds it. All three share
// textChanged, as their properties declare.
void ChatLineItem::setText(const QString& text) {
    if (assign(m_text, text)) {
        emit textChanged();
        relayout();
    }
}

void ChatLineItem::setBold(bool bold) {
    if (assign(m_bold, bold)) {
        emit textChanged();
        relayout();
    }
}

void ChatLineItem::setSize(int size) {
    if (assign(m_size, size)) {
        emit textChanged();
        relayout();
    }
}

// A picture only pushes the text down and widens the body, so the text keeps its layout and only
// the parts move.
void ChatLineItem::setImageId(const QString& imageId) {
    if (assign(m_imageId, imageId)) {
        emit textChanged();
        place();
    }
}

void ChatLineItem::setAuthor(const QString& author) {
    if (assign(m_author, author)) {
        emit authorChanged();
        // The modern bubble is as wide as its name tag at least.
        place();
    }
}

// The avatar changes what is painted, never where, so a repaint is enough.
void ChatLineItem::setAuthorAvatar(int avatar) {
    if (assign(m_authorAvatar, avatar)) {
        emit authorChanged();
        update();
    }
}

void ChatLineItem::setAuthorRank(int rank) {
    if (assign(m_authorRank, rank)) {
        emit authorChanged();
        place();
    }
}

// In the classic header the time's width narrows the name, so the parts are placed again.
void ChatLineItem::setTime(const QString& time) {
    if (assign(m_time, time)) {
        emit styleChanged();
        place();
    }
}

void ChatLineItem::setDeletable(bool deletable) {
    if (assign(m_deletable, deletable)) {
        emit deletableChanged();
        place();
    }
}

// Colours and flags change only the paint, never the layout.
void ChatLineItem::setBarColour(const QColor& colour) {
    if (assign(m_barColour, colour))
        restyle();
}

void ChatLineItem::setNameColour(const QColor& colour) {
    if (assign(m_nameColour, colour))
        restyle();
}

void ChatLineItem::setBodyColour(const QColor& colour) {
    if (assign(m_bodyColour, colour))
        restyle();
}

void ChatLineItem::setMentionsMe(bool mentionsMe) {
    if (assign(m_mentionsMe, mentionsMe))
        restyle();
}

void ChatLineItem::setMentionTint(const QColor& colour) {
    if (assign(m_mentionTint, colour))
        restyle();
}

void ChatLineItem::setTextHidden(bool hidden) {
    if (assign(m_textHidden, hidden))
        restyle();
}

void ChatLineItem::restyle() {
    emit styleChanged();
    update();
}

// Drops every connection from the old theme to this item before connecting the new one, so a
// replaced theme no longer triggers repaints. The QPointer clears itself if the theme is
// destroyed.
void ChatLineItem::setTheme(Theme* theme) {
    if (m_theme == theme)
        return;
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    m_theme = theme;
    if (m_theme)
        connect(m_theme, &Theme::changed, this, [this] { update(); });
    update();
}

void ChatLineItem::setEmojiImages(std::shared_ptr<EmojiImages> images) {
    m_images = std::move(images);
    update();
}

// Setters called while the delegate was built skipped layout, so this is the first full layout.
// The theme and emoji pictures come from the engine's window context.
void ChatLineItem::componentComplete() {
    QQuickItem::componentComplete();
    if (QQmlEngine* engine = qmlEngine(this)) {
        setTheme(&WindowContext::of(engine).theme());
        m_images = emojiImagesOf(*engine);
    }
    relayout();
}

// Only the width changes wrapping. The height follows the implicit height set in place(), so a
// height change needs no new layout.
void ChatLineItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void ChatLineItem::relayout() {
    // Properties arrive one by one while the delegate is made: lay out once, when all are there.
    if (!isComponentComplete())
        return;
    const qreal width = this->width();
    qreal maxBody = 0;
    // The modern body's room is the bubble's share minus three space3: the bubble's left margin
    // and the body's padding on both sides, matching the bubble and body rectangles in place().
    if (m_modern) {
        const qreal bubbleWidth = width * Theme::bubbleMaxShare();
        maxBody = bubbleWidth - 3 * Theme::space3();
    } else {
        const qreal left =
            Theme::rankBarWidth() + Theme::space2() + Theme::memberAvatarSize() + Theme::space2();
        // The classic body starts after the rank bar, a gap, the avatar and a gap, and keeps a
        // space3 margin on the right.
        maxBody = width - left - Theme::space3();
    }
    // The layout is kept as shared const data so picture() can hand it to the paint code without
    // copying. Its width is at least 1, because the item may still be zero wide.
    if (m_text.isEmpty())
        m_body.reset();
    else
        m_body = std::make_shared<const LineText>(m_text, m_size, m_bold, std::max<qreal>(1, maxBody));
    place();
}

void ChatLineItem::place() {
    if (!isComponentComplete())
        return;
    const qreal width = this->width();
    const bool picture = !m_imageId.isEmpty();
    // The body is sized on the text's height rounded up, so fractional heights never clip the last
    // line.
    const qreal textHeight = m_body ? std::ceil(m_body->height()) : 0;
    ChatLineGeometry g;
    g.textTop = picture ? Theme::chatPictureSize() + Theme::space1() : 0;
    // With picture size P and a 40-pixel text, the body is P + space1 + 40 high. With the picture
    // alone it is P, and with the text alone it is 40.
    const qreal bodyHeight = (picture ? Theme::chatPictureSize() : 0) +
                             (picture && m_body ? Theme::space1() : 0) + (m_body ? textHeight : 0);
    const QFontMetricsF names(nameFont());
    const qreal nameWidth = std::ceil(names.horizontalAdvance(m_author));

    if (m_modern) {
        // The modern name tag lays out the bar, avatar, name and optional rank icon in one row at
        // tagY, all iconLg high.
        const qreal bubbleWidth = width * Theme::bubbleMaxShare();
        const qreal tagHeight = Theme::iconLg();
        const qreal tagX = Theme::space3() + Theme::space3();
        const qreal tagY = Theme::space1() + Theme::space2();
        g.bar = QRectF(tagX, tagY, Theme::rankBarWidth(), tagHeight);
        g.avatar = QRectF(g.bar.right() + Theme::space2(), tagY, Theme::iconLg(), Theme::iconLg());
        // The name takes at most half the bubble and is elided to it further down.
        const qreal shownName = std::min(nameWidth, bubbleWidth / 2);
        g.name = QRectF(g.avatar.right() + Theme::space2(), tagY, shownName, tagHeight);
        const qreal rankSize = Theme::iconLg() - Theme::space2();
        qreal tagRight = g.name.right();
        // A negative rank means unknown, and then no icon is placed.
        if (m_authorRank >= 0) {
            g.rankIcon = QRectF(g.name.right() + Theme::space2(), tagY + (tagHeight - rankSize) / 2, rankSize,
                                rankSize);
            tagRight = g.rankIcon.right();
        }
        const qreal tagWidth = tagRight - tagX;

        // The body is as wide as its text unwrapped, at most the bubble's room.
        const qreal maxBody = bubbleWidth - 3 * Theme::space3();
        qreal natural = picture ? Theme::chatPictureSize() : 0;
        // Wrapped text already fills the room, so it takes all of it. Unwrapped text takes its own
        // width, rounded up.
        if (m_body)
            natural = std::max(natural, m_body->wrapped() ? maxBody : std::ceil(m_body->naturalWidth()));
        const qreal bodyWidth = std::min(natural, maxBody);
        // The bubble is as wide as the wider of tag and body plus padding on both sides, capped so
        // the bubble and its left margin fit the share.
        const qreal bubbleW =
            std::min(bubbleWidth - Theme::space3(), std::max(tagWidth, bodyWidth) + 2 * Theme::space3());
        const qreal bubbleH = tagHeight + bodyHeight + 3 * Theme::space2();
        g.bubble = QRectF(Theme::space3(), Theme::space1(), bubbleW, bubbleH);
        g.body = QRectF(g.bubble.left() + Theme::space3(), tagY + tagHeight + Theme::space2(), bodyWidth,
                        bodyHeight);
        // The delete button hangs below the bubble's bottom-left corner, which is why the height
        // adds its size.
        if (m_deletable)
            g.remove = QRectF(g.bubble.left(), g.bubble.bottom(), Theme::iconMd(), Theme::iconMd());
        g.height = bubbleH + (m_deletable ? Theme::iconMd() : 0) + 2 * Theme::space1();
    } else {
        const qreal top = Theme::space2();
        g.bubble = QRectF(0, 0, width, 0);
        g.avatar = QRectF(Theme::rankBarWidth() + Theme::space2(), top, Theme::memberAvatarSize(),
                          Theme::memberAvatarSize());
        const qreal headerX = g.avatar.right() + Theme::space2();
        const qreal headerRight = width - Theme::space3();
        const qreal headerHeight = Theme::iconMd();
        const qreal timeWidth = std::ceil(QFontMetricsF(timeFont()).horizontalAdvance(m_time));
        // The time is right-aligned at the header's end, the delete button sits to its left, and
        // the name gets what remains, never below zero.
        g.time = QRectF(headerRight - timeWidth, top, timeWidth, headerHeight);
        qreal trailing = g.time.left();
        if (m_deletable) {
            g.remove =
                QRectF(trailing - Theme::space2() - Theme::iconMd(), top, Theme::iconMd(), Theme::iconMd());
            trailing = g.remove.left();
        }
        g.name = QRectF(headerX, top, std::max<qreal>(0, trailing - Theme::space2() - headerX), headerHeight);
        g.body = QRectF(headerX, top + headerHeight + Theme::space1(), headerRight - headerX, bodyHeight);
        // The line is as tall as the taller of the avatar and the header with the body, plus
        // space2 above and below.
        g.height =
            std::max<qreal>(Theme::memberAvatarSize(), headerHeight + bodyHeight) + 2 * Theme::space2();
        g.bubble.setHeight(g.height);
        // The classic rank bar runs the line's full height at its left edge.
        g.bar = QRectF(0, 0, Theme::rankBarWidth(), g.height);
    }

    // The shown name is elided only when its measured width exceeds its place.
    m_shownName =
        nameWidth <= g.name.width() ? m_author : names.elidedText(m_author, Qt::ElideRight, g.name.width());
    // Only the rectangles that QML places its own items with are compared, so geometryChanged
    // fires only when those items must move.
    const bool moved = g.body != m_geometry.body || g.textTop != m_geometry.textTop ||
                       g.remove != m_geometry.remove || g.rankIcon != m_geometry.rankIcon;
    m_geometry = g;
    setImplicitHeight(g.height);
    if (moved)
        emit geometryChanged();
    update();
}

// The snapshot copies every value the paint needs, so drawing never reads the item itself.
ChatLinePicture ChatLineItem::picture() const {
    ChatLinePicture p;
    p.modern = m_modern;
    p.size = QQuickItem::size();
    p.geometry = m_geometry;
    p.mentionsMe = m_mentionsMe;
    p.mentionTint = m_mentionTint;
    p.barColour = m_barColour;
    p.nameColour = m_nameColour;
    p.bodyColour = m_bodyColour;
    p.name = m_shownName;
    // An empty time makes paintChatLine skip the time, which the modern style does not show.
    p.time = m_modern ? QString() : m_time;
    p.avatarEmoji = avatarEmoji(m_authorAvatar);
    if (m_theme) {
        const QList<QColor> discs = m_theme->avatarDiscs();
        // The disc colour cycles through the theme's palette by the avatar's index. With an empty
        // palette it stays a default QColor.
        if (!discs.isEmpty())
            p.discColour = discs.at(avatarIndex(m_authorAvatar) % discs.size());
        p.timeColour = m_theme->mutedForeground();
        p.surface = m_theme->surface();
        p.border = m_theme->roomBorder();
    }
    // While a selectable copy shows the text, the body is left null so the text is not drawn
    // twice.
    if (!m_textHidden)
        p.body = m_body;
    p.images = m_images;
    // The pixel ratio falls back to 1 when the item has no window.
    p.devicePixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return p;
}

void paintChatLine(QPainter& painter, const ChatLinePicture& p) {
    const ChatLineGeometry& g = p.geometry;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (p.modern) {
        // A 1-pixel stroke insets the rectangle by 0.5 on each side and trims the radius by 0.5,
        // so the outer edge matches radiusLg.
        const qreal stroke = Theme::stroke1();
        painter.setPen(QPen(p.border, stroke));
        painter.setBrush(p.mentionsMe ? p.mentionTint : p.surface);
        // A QML rectangle's border lies inside its box.
        painter.drawRoundedRect(g.bubble.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                Theme::radiusLg() - stroke / 2, Theme::radiusLg() - stroke / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.barColour);
        // A radius of half the bar's width rounds its ends fully.
        painter.drawRoundedRect(g.bar, g.bar.width() / 2, g.bar.width() / 2);
    } else {
        // The classic style tints the whole line for a mention, instead of the bubble.
        if (p.mentionsMe)
            painter.fillRect(QRectF(QPointF(), p.size), p.mentionTint);
        painter.fillRect(QRectF(0, 0, Theme::rankBarWidth(), p.size.height()), p.barColour);
    }

    // The avatar: its disc, its emoji as a picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.discColour);
    painter.drawEllipse(g.avatar);
    if (p.images) {
        // The picture is fetched at device pixels and drawn at logical size, centred on the disc.
        // With an edge of 14 and a ratio of 2, a 28-pixel image fills a 14-by-14 square.
        const int edge = avatarEmojiEdge(g.avatar.height());
        const QImage emoji = p.images->image(p.avatarEmoji, int(std::lround(edge * p.devicePixelRatio)));
        if (!emoji.isNull())
            painter.drawImage(QRectF(g.avatar.center() - QPointF(edge / 2.0, edge / 2.0), QSizeF(edge, edge)),
                              emoji);
    }

    // The header: the name, and in the classic style the time at its end.
    const QFont names = nameFont();
    painter.setFont(names);
    painter.setPen(p.nameColour);
    // The baseline is computed as centredBaseline does, so the name sits where a QML Text would.
    painter.drawText(QPointF(g.name.left(), centredBaseline(g.name, QFontMetricsF(names))), p.name);
    if (!p.time.isEmpty()) {
        const QFont times = timeFont();
        painter.setFont(times);
        painter.setPen(p.timeColour);
        painter.drawText(QPointF(g.time.left(), centredBaseline(g.time, QFontMetricsF(times))), p.time);
    }

    // textTop moves the text below the picture within the body.
    if (p.body)
        p.body->draw(painter, g.body.topLeft() + QPointF(0, g.textTop), p.bodyColour, p.images.get(),
                     p.devicePixelRatio);
}

namespace {

/// Draws straight into the software renderer's frame: no picture of the line is kept, and moving
/// the line draws nothing again.
class LinePaintNode : public QSGRenderNode {
public:
    // The window is kept so each frame can fetch the software renderer's painter.
    explicit LinePaintNode(QQuickWindow* window)
        : m_window(window) {}

    // Marking the material dirty makes the renderer draw the node again with the new snapshot.
    void setPicture(ChatLinePicture picture) {
        m_picture = std::move(picture);
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        const QRegion* clip = state->clipRegion();
        // The clip region is in window pixels, so it is applied before the item's transform
        // replaces the painter's.
        if (clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::IntersectClip); // before the transform, in window pixels
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        paintChatLine(*painter, m_picture);
    }
    StateFlags changedStates() const override { return {}; }
    // The line draws only inside rect(), which is the item's size.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(), m_picture.size); }

private:
    QQuickWindow* m_window;
    ChatLinePicture m_picture;
};

} // namespace

QSGNode* ChatLineItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* window = this->window();
    // With no window or an empty size there is nothing to draw, so any old node is deleted.
    if (!window || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    // The software renderer draws the node straight into each frame. Other graphics APIs get a
    // texture drawn only when the item updates.
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node = static_cast<LinePaintNode*>(old);
        if (!node)
            node = new LinePaintNode(window);
        node->setPicture(picture());
        return node;
    }
    // Elsewhere the line becomes a texture, drawn once for each change.
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window->createImageNode();
        // The node owns its texture, so it deletes the previous texture when a new one is set.
        node->setOwnsTexture(true);
    }
    const qreal dpr = window->effectiveDevicePixelRatio();
    // At the device pixel ratio: a 300-by-48 item at ratio 1.5 gives a 450-by-72 image.
    QImage image((QQuickItem::size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The painter's scope ends before the texture is made, so the image is complete when
        // uploaded.
        QPainter painter(&image);
        paintChatLine(painter, picture());
    }
    node->setTexture(window->createTextureFromImage(image));
    node->setRect(boundingRect());
    return node;
}

void warmUpChatLines(std::shared_ptr<EmojiImages> images) {
    LineText::warmUp();
    (void)MentionMatcher(u"warm", "en").mentions(u"Warm up");
    if (!images)
        return;
    QStringList texts;
    // Every avatar's emoji comes first, followed by the first smiley group's smileys.
    for (const QStringView avatar : avatarTable())
        texts.append(avatar.toString());
    if (!smileyGroups().empty())
        texts.append(smileyGroups().front().smileys);
    // The size a chat line's text asks for and the classic avatar's (they are the same at 15
    // pixels); the modern avatar's smaller pictures are drawn on first use.
    const int edge = emojiImageSize(Theme::chatTextSize());
    EmojiImages::prepareInBackground(images, texts, edge);
    const int avatarEdge = avatarEmojiEdge(Theme::memberAvatarSize());
    // The second pass runs only when the avatar edge differs, and covers only the avatar entries
    // at the head of the list.
    if (avatarEdge != edge)
        EmojiImages::prepareInBackground(std::move(images), texts.mid(0, int(avatarTable().size())),
                                         avatarEdge);
}

} // namespace tarnwick
