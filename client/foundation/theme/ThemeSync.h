// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

namespace tarnwick {

class Theme;
class UiPreferences;

/// Whether the operating system prefers a dark scheme, and a way to hear when that changes.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;

signals:
    void changed();
};

/// Reads the preference from the application palette (Qt 6.4 has no colour-scheme hint).
class PaletteColorScheme : public SystemColorScheme {
    Q_OBJECT

public:
    explicit PaletteColorScheme(QObject* parent = nullptr);
    bool prefersDark() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// Keeps the window's theme dark exactly when the preference is "dark", or "system" while the
/// system prefers dark (no system scheme counts as light).
class ThemeSync : public QObject {
    Q_OBJECT

public:
    ThemeSync(UiPreferences& preferences, Theme& theme, const SystemColorScheme* system,
              QObject* parent = nullptr);

private:
    void apply();

    UiPreferences& m_preferences;
    Theme& m_theme;
    const SystemColorScheme* m_system;
};

} // namespace tarnwick
