// SPDX-License-Identifier: MIT
#include "room/voice/VideoView.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QVideoSink>

namespace tarnwick {

// VideoView owns a QVideoSink and stores each frame it receives, marking the frame fresh and
// scheduling a repaint. On render, updatePaintNode turns the stored frame into a texture, but only
// when it is fresh or the node has none. It then centres the picture, scaled with its aspect ratio
// kept. hasPictureChanged fires only when the frame's validity flips.
VideoView::VideoView(QQuickItem* parent)
    : QQuickItem(parent)
    , m_sink(new QVideoSink(this)) {
    setFlag(ItemHasContents);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoView::show);
}

QObject* VideoView::videoSink() const {
    return m_sink;
}

void VideoView::show(const QVideoFrame& frame) {
    const bool had = hasPicture();
    m_frame = frame;
    m_fresh = true;
    update();
    if (had != hasPicture())
        emit hasPictureChanged();
}

QSGNode* VideoView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    // With no valid frame or a zero size, the node is dropped and nothing is drawn.
    if (!m_frame.isValid() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    if (m_fresh || !node->texture()) {
        // The one copy of a picture: into the texture, while the interface thread waits.
        const QImage image = m_frame.toImage();
        // A frame that fails to convert leaves the previous texture on screen, and m_fresh stays
        // set so the conversion is tried again on the next paint.
        if (image.isNull())
            return node;
        node->setTexture(window()->createTextureFromImage(image));
        m_fresh = false;
    }
    const QSizeF picture = node->texture()->textureSize();
    // For example, a 640×480 picture in a 400×400 item fits as 400×300 and is placed at (0, 50).
    const QSizeF fitted = picture.scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    return node;
}

} // namespace tarnwick
