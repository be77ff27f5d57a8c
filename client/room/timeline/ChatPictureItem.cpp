// SPDX-License-Identifier: MIT
#include "room/timeline/ChatPictureItem.h"

#include <QPainter>

namespace tarnwick {

ChatPictureItem::ChatPictureItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
}

// Each source setter (cache, room id, image id) returns early on an unchanged value, and otherwise
// announces the change and restarts the load. Setting all three in turn can therefore call load
// three times, but only a call with all three present asks the cache.
void ChatPictureItem::setCache(ChatPictureCache* cache) {
    if (m_cache == cache)
        return;
    m_cache = cache;
    emit sourceChanged();
    load();
}

void ChatPictureItem::setRoomId(const QString& roomId) {
    // std::exchange stores the new id and returns the old one for the comparison, so the field is
    // already updated when load runs.
    if (std::exchange(m_roomId, roomId) == roomId)
        return;
    emit sourceChanged();
    load();
}

void ChatPictureItem::setImageId(const QString& imageId) {
    if (std::exchange(m_imageId, imageId) == imageId)
        return;
    emit sourceChanged();
    load();
}

void ChatPictureItem::setFit(bool fit) {
    if (std::exchange(m_fit, fit) == fit)
        return;
    emit fitChanged();
    // Fit only changes the painted geometry, so a repaint is enough and the current load is kept.
    update();
}

void ChatPictureItem::load() {
    // The old connection is dropped first, so a late settled signal from a picture no longer shown
    // cannot change this item's state. The reset releases this item's share of that load.
    disconnect(m_settled);
    m_load.reset();
    if (m_cache && !m_roomId.isEmpty() && !m_imageId.isEmpty()) {
        // A failed load has left the cache, so showing the line again tries again.
        m_load = m_cache->picture(m_roomId, m_imageId);
        m_settled = connect(m_load.get(), &PictureLoad::settled, this, &ChatPictureItem::follow);
    }
    // Runs even when nothing was requested, so a cleared source drops the state to None. A load
    // the cache has already settled, or one that failed at once for want of a token, is reported
    // here straight away.
    follow();
}

void ChatPictureItem::follow() {
    State state = State::None;
    if (m_load) {
        switch (m_load->state()) {
        case PictureLoad::State::Loading:
            state = State::Loading;
            break;
        case PictureLoad::State::Loaded:
            state = State::Loaded;
            break;
        case PictureLoad::State::Failed:
            state = State::Failed;
            break;
        }
    }
    // stateChanged fires only on a real change, but update runs every time, so a settled image is
    // painted.
    if (std::exchange(m_state, state) != state)
        emit stateChanged();
    update();
}

void ChatPictureItem::paint(QPainter* painter) {
    // Loaded is only ever derived from m_load's state, so m_load is set below.
    if (m_state != State::Loaded)
        return;
    const QImage& image = m_load->image();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box = size();
    // With fit the whole picture stays inside the box; otherwise it is scaled to cover the box.
    // For a 400×200 picture in a 100×100 box, fit gives 100×50 placed at top 25, and fill gives
    // 200×100 placed at left −50.
    const QSizeF scaled =
        QSizeF(image.size()).scaled(box, m_fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip cuts off the overhang of the filled case.
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, image);
}

} // namespace tarnwick
