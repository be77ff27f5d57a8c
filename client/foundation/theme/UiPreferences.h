// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/PersistedStore.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

/// The window's interface preferences, persisted under "tarnwick.ui:ui" (version 1). The theme
/// and the two panel flags are stored; the favourites mode and the room search are not. When
/// another window writes the key, the store reloads so all windows agree.
class UiPreferences : public PersistedStore {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(
        bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(bool rightPanelOpen READ rightPanelOpen WRITE setRightPanelOpen NOTIFY rightPanelOpenChanged)
    Q_PROPERTY(bool favoritesMode READ favoritesMode WRITE setFavoritesMode NOTIFY favoritesModeChanged)
    Q_PROPERTY(QString roomSearch READ roomSearch WRITE setRoomSearch NOTIFY roomSearchChanged)

public:
    UiPreferences(LocalStorage* storage, StorageWriter writer, QObject* parent);
    static UiPreferences* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// "light", "dark" or "system".
    QString theme() const { return m_theme; }
    void setTheme(const QString& theme);
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    bool rightPanelOpen() const { return m_rightPanelOpen; }
    void setRightPanelOpen(bool open);
    bool favoritesMode() const { return m_favoritesMode; }
    void setFavoritesMode(bool on);
    QString roomSearch() const { return m_roomSearch; }
    void setRoomSearch(const QString& text);

    static bool isTheme(const QString& value);

signals:
    void themeChanged();
    void sidebarCollapsedChanged();
    void rightPanelOpenChanged();
    void favoritesModeChanged();
    void roomSearchChanged();

protected:
    QJsonObject persistedState() const override;
    void mergePersisted(const QJsonObject& state) override;

private:
    void applyTheme(const QString& theme);
    void applySidebarCollapsed(bool collapsed);
    void applyRightPanelOpen(bool open);

    QString m_theme = QStringLiteral("light");
    bool m_sidebarCollapsed = false;
    bool m_rightPanelOpen = false;
    bool m_favoritesMode = false;
    QString m_roomSearch;
};

} // namespace tarnwick
