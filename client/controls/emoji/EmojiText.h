// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// The emoji markup for views whose text does not come from a C++ model (a welcome text, an
/// announcement): `Text { textFormat: Text.StyledText; text: EmojiText.markup(plain, font.pixelSize) }`.
/// The window's engine must have the "emoji" image provider.
class EmojiText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit EmojiText(QObject* parent = nullptr);

    /// emojiMarkup(text, pixelSize, devicePixelRatio).
    Q_INVOKABLE QString markup(const QString& text, int pixelSize, qreal devicePixelRatio = 1.0) const;
    Q_INVOKABLE bool hasEmoji(const QString& text) const;
    /// emojiImageSize(pixelSize).
    Q_INVOKABLE int imageSize(int pixelSize) const;
};

} // namespace tarnwick
