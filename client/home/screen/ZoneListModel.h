// SPDX-License-Identifier: MIT
#pragma once

#include "home/records/Zone.h"

#include <QAbstractListModel>
#include <QLocale>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

class PictureFailures;
class Translator;

/// The sidebar's zones in the service's order.
///
/// Roles: zoneId (Qt::UserRole), name (in the current language), otherName (in the other
/// language, for the tooltip), picture (the address to show, empty when there is none or it
/// failed), fallbackText (code in capitals, or the icon), fallbackEmoji (bool, the fallback is
/// the icon), online (bool, anyone online),
/// onlineText (the online count with the locale's separators), roomsText ("{count} Rooms"),
/// selected (bool).
class ZoneListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")

public:
    enum Role {
        ZoneIdRole = Qt::UserRole,
        NameRole,
        OtherNameRole,
        PictureRole,
        FallbackTextRole,
        FallbackEmojiRole,
        OnlineRole,
        OnlineTextRole,
        RoomsTextRole,
        SelectedRole,
    };

    ZoneListModel(const Translator& translator, QLocale locale, QUrl apiBase, const PictureFailures& failures,
                  QObject* parent = nullptr);

    void setZones(QList<Zone> zones);
    void setSelected(const QString& zoneId);
    const QList<Zone>& zones() const { return m_zones; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void textsChanged();

    const Translator& m_translator;
    QLocale m_locale;
    QUrl m_apiBase;
    const PictureFailures& m_failures;
    QList<Zone> m_zones;
    QString m_selected;
};

} // namespace tarnwick
