// SPDX-License-Identifier: MIT
#include "room/personal/PersonalSettingsStore.h"

namespace tarnwick {

PersonalSettingsStore::PersonalSettingsStore(LocalStorage* storage, StorageWriter writer, QObject* parent)
    : PersistedStore(KeyValueAdapter(storage, QStringLiteral("tarnwick.room"), writer),
                     QStringLiteral("room-settings"), 0, parent) {
    reload();
}

void PersonalSettingsStore::update(const PersonalSettingsPatch& patch) {
    // The patch is applied over the current record, so every field it leaves out keeps its present
    // value. persist() runs even when apply() found nothing changed.
    apply(patch.applyTo(m_settings));
    persist();
}

QJsonObject PersonalSettingsStore::persistedState() const {
    return m_settings.toJson();
}

void PersonalSettingsStore::mergePersisted(const QJsonObject& state) {
    // The stored state is read as a patch over the current record, so a stored field that is
    // missing or does not fit keeps the record's value instead of falling back to the default.
    apply(PersonalSettingsPatch::read(state).applyTo(m_settings));
}

void PersonalSettingsStore::apply(PersonalSettings settings) {
    // If nothing differs, changed() is not emitted. For example, a patch that sets muteRoomAlerts
    // to the value it already has leaves listeners undisturbed.
    if (settings == m_settings)
        return;
    m_settings = std::move(settings);
    emit changed();
}

} // namespace tarnwick
