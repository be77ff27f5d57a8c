// SPDX-License-Identifier: MIT
#include "foundation/theme/ThemeSync.h"

#include "foundation/theme/Theme.h"
#include "foundation/theme/UiPreferences.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace tarnwick {

PaletteColorScheme::PaletteColorScheme(QObject* parent)
    : SystemColorScheme(parent) {
    // The filter sits on the application object itself, so palette changes reach eventFilter; with
    // no QGuiApplication yet, changed() never fires.
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool PaletteColorScheme::prefersDark() const {
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window background is less light than its text, e.g. background lightness 30
    // against text 220 gives true; equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool PaletteColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        emit changed();
    // Returning false lets every event go on to its usual handling.
    return false;
}

ThemeSync::ThemeSync(UiPreferences& preferences, Theme& theme, const SystemColorScheme* system,
                     QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_theme(theme)
    , m_system(system) {
    connect(&preferences, &UiPreferences::themeChanged, this, &ThemeSync::apply);
    if (system)
        connect(system, &SystemColorScheme::changed, this, &ThemeSync::apply);
    // Runs once here so the theme matches the preference before any signal arrives.
    apply();
}

void ThemeSync::apply() {
    const QString preference = m_preferences.theme();
    // "light", any other string, and "system" with no scheme all give a light theme.
    m_theme.setDark(preference == u"dark" ||
                    (preference == u"system" && m_system && m_system->prefersDark()));
}

} // namespace tarnwick
