// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiText.h"

#include "controls/emoji/EmojiMarkup.h"

namespace tarnwick {

EmojiText::EmojiText(QObject* parent)
    : QObject(parent) {
}

QString EmojiText::markup(const QString& text, int pixelSize, qreal devicePixelRatio) const {
    return emojiMarkup(text, pixelSize, devicePixelRatio);
}

// The qualified name reaches the free function, which this member of the same name would otherwise
// hide inside the class.
bool EmojiText::hasEmoji(const QString& text) const {
    return tarnwick::hasEmoji(text);
}

// Gives QML the logical edge that markup writes as width and height, so a view can size other
// items to match.
int EmojiText::imageSize(int pixelSize) const {
    return emojiImageSize(pixelSize);
}

} // namespace tarnwick
