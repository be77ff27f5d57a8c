// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiImageProvider.h"

#include <QQmlEngine>

namespace tarnwick {

EmojiImageProvider::EmojiImageProvider(std::shared_ptr<EmojiImages> images)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_images(images ? std::move(images) : std::make_shared<EmojiImages>()) {
}

QImage EmojiImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    QImage image = m_images->image(QStringView(id));
    // The reported size is the picture's own; a null image for a bad id reports 0 by 0.
    if (size)
        *size = image.size();
    return image;
}

std::shared_ptr<EmojiImages> emojiImagesOf(QQmlEngine& engine) {
    // The cast gives null when the provider under "emoji" is of another type.
    const auto* provider = dynamic_cast<EmojiImageProvider*>(engine.imageProvider(QStringLiteral("emoji")));
    return provider ? provider->images() : nullptr;
}

} // namespace tarnwick
