// SPDX-License-Identifier: MIT
#pragma once

#include "room/timeline/ChatPictures.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tarnwick {

/// A chat picture drawn from the window's cache: cropped to a square in a line, or whole and
/// scaled to fit in the full-screen viewer. Its state tells the view what to put over it.
class ChatPictureItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatPicture)
    Q_PROPERTY(tarnwick::ChatPictureCache* cache READ cache WRITE setCache NOTIFY sourceChanged)
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY sourceChanged)
    Q_PROPERTY(QString imageId READ imageId WRITE setImageId NOTIFY sourceChanged)
    /// Whole and scaled to fit, instead of cropped to fill.
    Q_PROPERTY(bool fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
    enum class State { None, Loading, Loaded, Failed };
    Q_ENUM(State)

    explicit ChatPictureItem(QQuickItem* parent = nullptr);

    ChatPictureCache* cache() const { return m_cache; }
    void setCache(ChatPictureCache* cache);
    const QString& roomId() const { return m_roomId; }
    void setRoomId(const QString& roomId);
    const QString& imageId() const { return m_imageId; }
    void setImageId(const QString& imageId);
    bool fit() const { return m_fit; }
    void setFit(bool fit);
    State state() const { return m_state; }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void fitChanged();
    void stateChanged();

private:
    void load();
    void follow();

    QPointer<ChatPictureCache> m_cache;
    QString m_roomId;
    QString m_imageId;
    bool m_fit = false;
    State m_state = State::None;
    std::shared_ptr<PictureLoad> m_load;
    QMetaObject::Connection m_settled;
};

} // namespace tarnwick
