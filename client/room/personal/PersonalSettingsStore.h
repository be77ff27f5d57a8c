// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/PersistedStore.h"
#include "room/personal/PersonalSettings.h"

namespace tarnwick {

/// The personal settings of one window, loaded from "tarnwick.room:room-settings" (version 0) when
/// the window starts and written on every update. Stored fields that are missing or do not fit take
/// their defaults; a stored value that is not JSON is discarded. Only the room window updates it;
/// other windows read what was stored when they started.
class PersonalSettingsStore : public PersistedStore {
    Q_OBJECT

public:
    PersonalSettingsStore(LocalStorage* storage, StorageWriter writer, QObject* parent = nullptr);

    const PersonalSettings& settings() const { return m_settings; }
    /// Merges the given fields into the record, announces and stores it.
    void update(const PersonalSettingsPatch& patch);

signals:
    void changed();

protected:
    QJsonObject persistedState() const override;
    void mergePersisted(const QJsonObject& state) override;

private:
    void apply(PersonalSettings settings);

    PersonalSettings m_settings;
};

} // namespace tarnwick
