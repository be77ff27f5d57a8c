// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/account/AccountSession.h"
#include "foundation/account/LiveChannel.h"
#include "foundation/account/LiveChannelGate.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/handover/JoinLauncher.h"
#include "foundation/handover/RoomWindowHandover.h"
#include "foundation/handover/WindowPage.h"
#include "foundation/http/HttpClient.h"
#include "foundation/http/TokenStore.h"
#include "foundation/i18n/LanguageStore.h"
#include "foundation/i18n/Translator.h"
#include "foundation/query/QueryCache.h"
#include "foundation/settings/Constants.h"
#include "foundation/settings/Settings.h"
#include "foundation/storage/LocalStorage.h"
#include "foundation/theme/Theme.h"
#include "foundation/theme/ThemeSync.h"
#include "foundation/theme/UiPreferences.h"
#include "foundation/timing/Clock.h"
#include "foundation/timing/Scheduler.h"
#include "foundation/window/WindowService.h"

#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class NativeBridge;
class UpdateHost;
class WindowSystem;

/// What the process shares with every window: the settings, the shared local storage and the
/// host's commands. Windows hold references to it; it outlives them.
struct AppEnvironment {
    Settings settings{};
    AppConstants constants{};
    LocalStorage* storage = nullptr;
    NativeBridge* bridge = nullptr;                 ///< null outside the desktop host
    QString systemLanguage{};                       ///< the system's preferred language tag, e.g. "en-GB"
    const SystemColorScheme* colorScheme = nullptr; ///< the system's light or dark preference
    WindowSystem* windows = nullptr;                ///< the host's windows; null outside the desktop host
    UpdateHost* updates = nullptr;                  ///< the updater; null outside the desktop host
};

/// Everything one window owns: its label and route, its language, its stores. Windows share no
/// instance of these; they meet only through local storage and window messages.
class WindowContext : public QObject {
    Q_OBJECT

public:
    WindowContext(const AppEnvironment& environment, QString label, QString route, QObject* parent = nullptr);
    ~WindowContext() override;

    /// The context of the window whose QML engine this is (each window has its own engine).
    static WindowContext& of(const QJSEngine* engine);
    void attachTo(QQmlEngine& engine);

    /// The window's boot, before its page loads: the account session's handlers, the
    /// "Application bootstrapped" line, the session restore (not awaited), the language start-up.
    void boot();

    const QString& label() const { return m_label; }
    const QString& route() const { return m_route; }
    StorageWriter writer() const { return m_writer; }
    const AppEnvironment& environment() const { return m_environment; }
    const Settings& settings() const { return m_environment.settings; }
    bool isDesktop() const { return m_environment.bridge != nullptr; }

    Translator& translator() { return m_translator; }
    Scheduler& scheduler() { return m_scheduler; }
    ToastQueue& toasts() { return m_toasts; }
    LanguageStore& languageStore() { return m_languageStore; }
    Theme& theme() { return m_theme; }
    UiPreferences& uiPreferences() { return m_uiPreferences; }
    const Clock& clock() const { return m_clock; }
    QueryCache& queryCache() { return m_queryCache; }
    WindowService& windows() { return m_windows; }
    WindowPage& page() { return m_page; }
    /// Used by the main window only: hands join answers to room windows.
    RoomWindowHandover& roomHandover() { return m_roomHandover; }
    /// Used by the main window only: the room the join window is to show.
    JoinTargetSlot& joinTarget() { return m_joinTarget; }
    TokenStore& tokens() { return m_tokens; }
    HttpClient& http() { return m_http; }
    AccountSession& account() { return m_account; }
    /// The account live channel at WS_URL, made on first use.
    LiveChannel& liveChannel();

private:
    const AppEnvironment& m_environment;
    QString m_label;
    QString m_route;
    StorageWriter m_writer;
    Translator m_translator;
    TimerScheduler m_scheduler;
    ToastQueue m_toasts;
    LanguageStore m_languageStore;
    Theme m_theme;
    UiPreferences m_uiPreferences;
    ThemeSync m_themeSync;
    SystemClock m_clock;
    QueryCache m_queryCache;
    WindowService m_windows;
    WindowPage m_page;
    RoomWindowHandover m_roomHandover;
    JoinTargetSlot m_joinTarget;
    TokenStore m_tokens;
    HttpClient m_http;
    AccountSession m_account;
    std::unique_ptr<LiveChannel> m_liveChannel;
    LiveChannelGate m_liveChannelGate;
};

} // namespace tarnwick
