// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>

class QVideoSink;

namespace tarnwick {

/// A camera's pictures, fitted into the item with their proportions kept. Unlike Qt's VideoOutput
/// it draws on every scene graph backend, the software one included.
class VideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// Where the pictures go (a VideoFeed attaches it to a camera).
    Q_PROPERTY(QObject* videoSink READ videoSink CONSTANT)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

public:
    explicit VideoView(QQuickItem* parent = nullptr);

    QObject* videoSink() const;
    bool hasPicture() const { return m_frame.isValid(); }

signals:
    void hasPictureChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void show(const QVideoFrame& frame);

    QVideoSink* m_sink;
    QVideoFrame m_frame;
    bool m_fresh = false;
};

} // namespace tarnwick
