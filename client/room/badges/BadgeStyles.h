// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/theme/Theme.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// The DisplayRank value of a guest, which a rank badge shows until it is told otherwise.
inline constexpr int kGuestRank = 7;

/// Base of the small badge styles: finds its window's theme once the badge is made and restyles
/// when the theme changes.
class ThemedStyle : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit ThemedStyle(QObject* parent = nullptr)
        : QObject(parent) {}
    /// For use outside QML (and tests): the theme is given instead of found.
    void setTheme(Theme* theme);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

protected:
    const Theme* theme() const { return m_theme; }

private:
    QPointer<Theme> m_theme;
};

/// How a rank is shown: its label key, picture, name colour and weight, and the pill's tint.
class RankStyle : public ThemedStyle {
    Q_OBJECT
    QML_ELEMENT
    /// A DisplayRank.
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY changed)
    Q_PROPERTY(QString labelKey READ labelKey NOTIFY changed)
    Q_PROPERTY(QUrl icon READ icon NOTIFY changed)
    /// The rank's name colour; the normal text colour for guests.
    Q_PROPERTY(QColor nameColour READ nameColour NOTIFY changed)
    Q_PROPERTY(bool boldName READ boldName NOTIFY changed)
    Q_PROPERTY(QColor pillColour READ pillColour NOTIFY changed)
    Q_PROPERTY(QColor pillTextColour READ pillTextColour NOTIFY changed)

public:
    using ThemedStyle::ThemedStyle;

    int rank() const { return m_rank; }
    void setRank(int rank);
    QString labelKey() const;
    QUrl icon() const;
    QColor nameColour() const;
    bool boldName() const;
    QColor pillColour() const;
    QColor pillTextColour() const;

private:
    int m_rank = kGuestRank;
};

/// How a presence status is shown: its label key, its mark and the colour of its badge.
class PresenceStyle : public ThemedStyle {
    Q_OBJECT
    QML_ELEMENT
    /// A PresenceStatus.
    Q_PROPERTY(int status READ status WRITE setStatus NOTIFY changed)
    Q_PROPERTY(QString labelKey READ labelKey NOTIFY changed)
    Q_PROPERTY(QUrl icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor badgeColour READ badgeColour NOTIFY changed)

public:
    using ThemedStyle::ThemedStyle;

    int status() const { return m_status; }
    void setStatus(int status);
    QString labelKey() const;
    QUrl icon() const;
    QColor badgeColour() const;

private:
    int m_status = 0;
};

/// How a built-in avatar is shown: its emoji and the colour of its disc.
class AvatarStyle : public ThemedStyle {
    Q_OBJECT
    QML_ELEMENT
    /// Any integer; it is brought into the avatar table.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY changed)
    Q_PROPERTY(QString emoji READ emoji NOTIFY changed)
    Q_PROPERTY(QColor discColour READ discColour NOTIFY changed)

public:
    using ThemedStyle::ThemedStyle;

    int index() const { return m_index; }
    void setIndex(int index);
    QString emoji() const;
    QColor discColour() const;

private:
    int m_index = 0;
};

} // namespace tarnwick
