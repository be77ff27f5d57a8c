// SPDX-License-Identifier: MIT
#pragma once

#include "room/timeline/LineText.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tarnwick {

class EmojiImages;
class Theme;

/// Where the parts of a text line go, in the classic or the modern style, for a width: what the
/// line item paints and where its view puts the parts it leaves to QML (the picture, the delete
/// button, the selectable text, the rank icon).
struct ChatLineGeometry {
    QRectF bubble;     ///< modern: the bubble; classic: the whole line
    QRectF bar;        ///< the rank bar (modern: the name tag's edge)
    QRectF avatar;     ///< the avatar disc
    QRectF name;       ///< the name, elided to this width
    QRectF time;       ///< classic only
    QRectF remove;     ///< the delete button, when the line is deletable
    QRectF rankIcon;   ///< modern only
    QRectF body;       ///< the body: the picture, then the text
    qreal textTop = 0; ///< the text's offset in the body
    qreal height = 0;
};

/// Everything a text line's picture needs, copied from the item when the scene is synchronised,
/// so that it can be drawn where the scene graph draws.
struct ChatLinePicture {
    bool modern = false;
    QSizeF size;
    ChatLineGeometry geometry;
    bool mentionsMe = false;
    QColor mentionTint;
    QColor barColour;
    QColor discColour;
    QColor nameColour;
    QColor bodyColour;
    QColor timeColour;
    QColor surface;
    QColor border;
    QString name; ///< elided to its place
    QString time;
    QString avatarEmoji;
    std::shared_ptr<const LineText> body; ///< none: no text, or hidden
    std::shared_ptr<EmojiImages> images;
    qreal devicePixelRatio = 1;
};

/// Draws a text line's picture with its top left at the painter's origin.
void paintChatLine(QPainter& painter, const ChatLinePicture& picture);

/// A chat text line drawn by one item: the mention tint, the rank bar, the avatar disc with its
/// emoji, the name, the time and the body text with emoji pictures. A QML delegate made of a dozen
/// items, bindings and a styled text cost two to five times what a browser takes for the row; the
/// rare parts (the picture, the delete button, the selectable text under the pointer) stay in QML
/// and are placed with the geometry this item exposes.
class ChatLineItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatLine)
    Q_PROPERTY(bool modern READ modern WRITE setModern NOTIFY modernChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY textChanged)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY textChanged)
    Q_PROPERTY(QString imageId READ imageId WRITE setImageId NOTIFY textChanged)
    Q_PROPERTY(QString author READ author WRITE setAuthor NOTIFY authorChanged)
    Q_PROPERTY(int authorAvatar READ authorAvatar WRITE setAuthorAvatar NOTIFY authorChanged)
    /// A DisplayRank, -1 when unknown: the modern name tag shows its icon.
    Q_PROPERTY(int authorRank READ authorRank WRITE setAuthorRank NOTIFY authorChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY styleChanged)
    Q_PROPERTY(bool deletable READ deletable WRITE setDeletable NOTIFY deletableChanged)
    Q_PROPERTY(QColor barColour READ barColour WRITE setBarColour NOTIFY styleChanged)
    Q_PROPERTY(QColor nameColour READ nameColour WRITE setNameColour NOTIFY styleChanged)
    Q_PROPERTY(QColor bodyColour READ bodyColour WRITE setBodyColour NOTIFY styleChanged)
    Q_PROPERTY(bool mentionsMe READ mentionsMe WRITE setMentionsMe NOTIFY styleChanged)
    Q_PROPERTY(QColor mentionTint READ mentionTint WRITE setMentionTint NOTIFY styleChanged)
    /// Set while a selectable copy of the text stands in for the painted one.
    Q_PROPERTY(bool textHidden READ textHidden WRITE setTextHidden NOTIFY styleChanged)
    Q_PROPERTY(QRectF bodyRect READ bodyRect NOTIFY geometryChanged)
    Q_PROPERTY(qreal textTop READ textTop NOTIFY geometryChanged)
    Q_PROPERTY(QRectF removeRect READ removeRect NOTIFY geometryChanged)
    Q_PROPERTY(QRectF rankIconRect READ rankIconRect NOTIFY geometryChanged)

public:
    explicit ChatLineItem(QQuickItem* parent = nullptr);
    ~ChatLineItem() override;

    bool modern() const { return m_modern; }
    void setModern(bool modern);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool bold() const { return m_bold; }
    void setBold(bool bold);
    int size() const { return m_size; }
    void setSize(int size);
    const QString& imageId() const { return m_imageId; }
    void setImageId(const QString& imageId);
    const QString& author() const { return m_author; }
    void setAuthor(const QString& author);
    int authorAvatar() const { return m_authorAvatar; }
    void setAuthorAvatar(int avatar);
    int authorRank() const { return m_authorRank; }
    void setAuthorRank(int rank);
    const QString& time() const { return m_time; }
    void setTime(const QString& time);
    bool deletable() const { return m_deletable; }
    void setDeletable(bool deletable);
    QColor barColour() const { return m_barColour; }
    void setBarColour(const QColor& colour);
    QColor nameColour() const { return m_nameColour; }
    void setNameColour(const QColor& colour);
    QColor bodyColour() const { return m_bodyColour; }
    void setBodyColour(const QColor& colour);
    bool mentionsMe() const { return m_mentionsMe; }
    void setMentionsMe(bool mentionsMe);
    QColor mentionTint() const { return m_mentionTint; }
    void setMentionTint(const QColor& colour);
    bool textHidden() const { return m_textHidden; }
    void setTextHidden(bool hidden);

    const ChatLineGeometry& geometry() const { return m_geometry; }
    QRectF bodyRect() const { return m_geometry.body; }
    qreal textTop() const { return m_geometry.textTop; }
    QRectF removeRect() const { return m_geometry.remove; }
    QRectF rankIconRect() const { return m_geometry.rankIcon; }
    /// The body's text as laid out now; null while there is none.
    const LineText* bodyText() const { return m_body.get(); }
    /// What the line draws now.
    ChatLinePicture picture() const;

    /// Without a QML engine (tests): the theme and the emoji pictures are given.
    void setTheme(Theme* theme);
    void setEmojiImages(std::shared_ptr<EmojiImages> images);

signals:
    void modernChanged();
    void textChanged();
    void authorChanged();
    void deletableChanged();
    void styleChanged();
    void geometryChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    /// The text or the width changed: lay the body out again, then place the parts.
    void relayout();
    /// Only the parts' places changed (the name, the delete button, the rank icon).
    void place();
    void restyle();

    bool m_modern = false;
    QString m_text;
    bool m_bold = false;
    int m_size = 15;
    QString m_imageId;
    QString m_author;
    int m_authorAvatar = 0;
    int m_authorRank = -1;
    QString m_time;
    bool m_deletable = false;
    QColor m_barColour;
    QColor m_nameColour;
    QColor m_bodyColour;
    bool m_mentionsMe = false;
    QColor m_mentionTint;
    bool m_textHidden = false;

    QPointer<Theme> m_theme;
    std::shared_ptr<EmojiImages> m_images;
    std::shared_ptr<const LineText> m_body;
    ChatLineGeometry m_geometry;
    QString m_shownName; ///< the author, elided to its place
};

/// What every room's chat needs before its first lines, done when the room opens so that they do
/// not stutter: the text of one Latin, one Arabic and one emoji line laid out on this (the GUI)
/// thread, the ICU data of the mention test loaded, and the avatars' and the smiley picker's first
/// emoji drawn on a pool thread (none without `images`).
void warmUpChatLines(std::shared_ptr<EmojiImages> images);

} // namespace tarnwick
