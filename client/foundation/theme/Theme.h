// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

/// The named colours and sizes of one window, for the light or dark theme and the sales colours.
/// Views take every colour from here; none is written in QML.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(bool sales READ isSales NOTIFY changed)

    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceForeground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor surfaceRaised READ surfaceRaised NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor mutedForeground READ mutedForeground NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor primaryForeground READ primaryForeground NOTIFY changed)
    Q_PROPERTY(QColor secondary READ muted NOTIFY changed)
    Q_PROPERTY(QColor secondaryForeground READ secondaryForeground NOTIFY changed)
    Q_PROPERTY(QColor accent READ muted NOTIFY changed)
    Q_PROPERTY(QColor accentForeground READ secondaryForeground NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor destructiveForeground READ destructiveForeground NOTIFY changed)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor info READ info CONSTANT)
    /// Behind a hovered or keyboard-highlighted item of a list or menu.
    Q_PROPERTY(QColor hover READ hover NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor input READ input NOTIFY changed)
    Q_PROPERTY(QColor ring READ ring NOTIFY changed)
    Q_PROPERTY(QColor statusOnline READ success CONSTANT)
    Q_PROPERTY(QColor statusIdle READ warning CONSTANT)
    Q_PROPERTY(QColor statusOffline READ statusOffline NOTIFY changed)
    Q_PROPERTY(QColor statusSpeaking READ statusSpeaking CONSTANT)
    Q_PROPERTY(QColor titlebar READ titlebar NOTIFY changed)
    Q_PROPERTY(QColor titlebarForeground READ white CONSTANT)
    Q_PROPERTY(QColor toolbar READ toolbar NOTIFY changed)
    Q_PROPERTY(QColor toolbarForeground READ toolbarForeground NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(QColor panelBorder READ panelBorder NOTIFY changed)
    Q_PROPERTY(QColor featured READ warning CONSTANT)
    Q_PROPERTY(QColor featuredSurface READ featuredSurface NOTIFY changed)
    Q_PROPERTY(QColor closeHover READ closeHover CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)

    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(int titleBarHeight READ titleBarHeight CONSTANT)
    Q_PROPERTY(int toolbarHeight READ toolbarHeight CONSTANT)
    Q_PROPERTY(int windowButtonWidth READ windowButtonWidth CONSTANT)
    Q_PROPERTY(int frameWidth READ frameWidth CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)

public:
    // No default constructor: QML must take the window's instance from create(), not make its own.
    explicit Theme(QObject* parent)
        : QObject(parent) {}
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool isDark() const { return m_dark; }
    bool isSales() const { return m_sales; }
    void setDark(bool dark);
    void setSales(bool sales);

    QColor background() const;
    QColor foreground() const;
    QColor surface() const;
    QColor surfaceRaised() const;
    QColor muted() const;
    QColor mutedForeground() const;
    QColor primary() const;
    QColor primaryForeground() const;
    QColor secondaryForeground() const;
    QColor destructive() const;
    QColor destructiveForeground() const;
    QColor success() const;
    QColor warning() const;
    QColor info() const;
    QColor hover() const;
    QColor border() const;
    QColor input() const;
    QColor ring() const;
    QColor statusOffline() const;
    QColor statusSpeaking() const;
    QColor titlebar() const;
    QColor white() const;
    QColor toolbar() const;
    QColor toolbarForeground() const;
    QColor panel() const;
    QColor panelBorder() const;
    QColor featuredSurface() const;
    QColor closeHover() const;
    QColor shadow() const;

    static constexpr int radius() { return 10; }
    static constexpr int titleBarHeight() { return 32; }
    static constexpr int toolbarHeight() { return 44; }
    static constexpr int windowButtonWidth() { return 40; }
    static constexpr int frameWidth() { return 3; }
    /// The system's fixed-pitch family, for reference ids and other copyable codes.
    static QString monoFamily();
    /// The system's emoji font, named by texts that show an emoji of their own: left to the general
    /// fallback, the first emoji of every font size is matched against each installed font in turn.
    static QString emojiFamily();

signals:
    void changed();

private:
    bool m_dark = false;
    bool m_sales = false;
};

} // namespace tarnwick
