// SPDX-License-Identifier: MIT
#include "foundation/theme/UiPreferences.h"

#include "foundation/context/WindowContext.h"

#include <QQmlEngine>

namespace tarnwick {

UiPreferences::UiPreferences(LocalStorage* storage, StorageWriter writer, QObject* parent)
    : PersistedStore(KeyValueAdapter(storage, QStringLiteral("tarnwick.ui"), writer), QStringLiteral("ui"), 1,
                     parent) {
    // Reads the saved state once at construction, before listening for later writes.
    reload();
    if (storage) {
        // Like a storage event: only other windows' writes are heard.
        connect(storage, &LocalStorage::changed, this,
                [this, writer](const QString& key, StorageWriter from) {
                    // Writes to other keys in the same storage are ignored as well.
                    if (from != writer && key == storageKey())
                        reload();
                });
    }
}

UiPreferences* UiPreferences::create(QQmlEngine* engine, QJSEngine*) {
    // QML gets the preferences owned by the engine's window context rather than a new object, so
    // every view in one window shares a store.
    return &WindowContext::of(engine).uiPreferences();
}

bool UiPreferences::isTheme(const QString& value) {
    // Matching is exact and case-sensitive: "Dark" or an empty string is rejected.
    return value == u"light" || value == u"dark" || value == u"system";
}

void UiPreferences::setTheme(const QString& theme) {
    // An unknown value is dropped without storing or signalling.
    if (!isTheme(theme))
        return;
    applyTheme(theme);
    // persist is called even when applyTheme found no change.
    persist();
}

void UiPreferences::setSidebarCollapsed(bool collapsed) {
    applySidebarCollapsed(collapsed);
    persist();
}

void UiPreferences::setRightPanelOpen(bool open) {
    applyRightPanelOpen(open);
    persist();
}

void UiPreferences::setFavoritesMode(bool on) {
    // std::exchange returns the old value, so the signal fires only on a real change.
    if (std::exchange(m_favoritesMode, on) != on)
        emit favoritesModeChanged();
}

void UiPreferences::setRoomSearch(const QString& text) {
    if (std::exchange(m_roomSearch, text) != text)
        emit roomSearchChanged();
}

QJsonObject UiPreferences::persistedState() const {
    // Only these three keys are written; the favourites mode and the room search are left out.
    return {{QStringLiteral("theme"), m_theme},
            {QStringLiteral("sidebarCollapsed"), m_sidebarCollapsed},
            {QStringLiteral("rightPanelOpen"), m_rightPanelOpen}};
}

void UiPreferences::mergePersisted(const QJsonObject& state) {
    // Each key is checked on its own: a missing or unknown theme, or a flag that is not a boolean,
    // keeps the current value, so a partly damaged record still applies its good fields.
    if (const QJsonValue theme = state.value(QStringLiteral("theme")); isTheme(theme.toString()))
        applyTheme(theme.toString());
    if (const QJsonValue collapsed = state.value(QStringLiteral("sidebarCollapsed")); collapsed.isBool())
        applySidebarCollapsed(collapsed.toBool());
    if (const QJsonValue open = state.value(QStringLiteral("rightPanelOpen")); open.isBool())
        applyRightPanelOpen(open.toBool());
}

void UiPreferences::applyTheme(const QString& theme) {
    // The apply helpers set and signal without persisting, so merging loaded state does not write
    // it straight back.
    if (std::exchange(m_theme, theme) != theme)
        emit themeChanged();
}

void UiPreferences::applySidebarCollapsed(bool collapsed) {
    if (std::exchange(m_sidebarCollapsed, collapsed) != collapsed)
        emit sidebarCollapsedChanged();
}

void UiPreferences::applyRightPanelOpen(bool open) {
    if (std::exchange(m_rightPanelOpen, open) != open)
        emit rightPanelOpenChanged();
}

} // namespace tarnwick
