// SPDX-License-Identifier: MIT
#pragma once

#include "controls/emoji/EmojiImages.h"

#include <QQuickImageProvider>
#include <memory>

class QQmlEngine;

namespace tarnwick {

/// Serves `image://emoji/{size}/{seq}` (the ids emojiMarkup writes) from the shared EmojiImages.
/// Registered on every window's engine under the name "emoji":
///     engine.addImageProvider(QStringLiteral("emoji"), new EmojiImageProvider(images));
/// The engine owns the provider; the pictures outlive it, shared with the other windows.
///
/// Pictures are given synchronously: the markup fixes each picture's size, so a line is laid out
/// once, and a picture is drawn only once per size (about a millisecond) before every later use
/// hits the cache. A bad id gives a null image.
class EmojiImageProvider : public QQuickImageProvider {
public:
    explicit EmojiImageProvider(std::shared_ptr<EmojiImages> images = std::make_shared<EmojiImages>());

    /// The picture at the id's own size, whatever `requestedSize` says: the markup asks for device
    /// pixels and shows the picture at its logical size.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    const std::shared_ptr<EmojiImages>& images() const { return m_images; }

private:
    std::shared_ptr<EmojiImages> m_images;
};

/// The pictures behind `engine`'s "emoji" provider, for drawing some ahead of use
/// (EmojiImages::prepareInBackground); null when the engine has no such provider.
std::shared_ptr<EmojiImages> emojiImagesOf(QQmlEngine& engine);

} // namespace tarnwick
