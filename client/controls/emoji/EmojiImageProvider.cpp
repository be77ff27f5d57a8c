// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiImageProvider.h"

namespace tarnwick {

EmojiImageProvider::EmojiImageProvider(std::shared_ptr<EmojiImages> images)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_images(images ? std::move(images) : std::make_shared<EmojiImages>()) {
}

QImage EmojiImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    QImage image = m_images->image(QStringView(id));
    if (size)
        *size = image.size();
    return image;
}

} // namespace tarnwick
