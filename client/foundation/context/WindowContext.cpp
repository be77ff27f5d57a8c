// SPDX-License-Identifier: MIT
#include "foundation/context/WindowContext.h"

#include "foundation/logging/Logger.h"
#include "foundation/query/CacheTriggers.h"

#include <QHash>
#include <QQmlEngine>
#include <atomic>

namespace tarnwick {
namespace {

StorageWriter nextWriter() {
    static std::atomic<StorageWriter> counter{0};
    return ++counter;
}

// Engines are created and destroyed on the GUI thread only.
QHash<const QJSEngine*, WindowContext*>& contexts() {
    static QHash<const QJSEngine*, WindowContext*> map;
    return map;
}

} // namespace

WindowContext::WindowContext(const AppEnvironment& environment, QString label, QString route, QObject* parent)
    : QObject(parent)
    , m_environment(environment)
    , m_label(std::move(label))
    , m_route(std::move(route))
    , m_writer(nextWriter())
    , m_translator(Translations::builtIn())
    , m_toasts(m_translator, m_scheduler)
    , m_languageStore(environment.storage, m_writer, m_translator)
    , m_theme(nullptr)
    , m_uiPreferences(environment.storage, m_writer, nullptr)
    , m_themeSync(m_uiPreferences, m_theme, environment.colorScheme)
    , m_queryCache(m_scheduler, m_clock)
    , m_windows(m_label, environment.windows)
    , m_page(m_windows, m_scheduler, m_clock, m_route)
    , m_roomHandover(m_windows, m_toasts)
    , m_joinTarget(m_windows)
    , m_tokens(SecureStorage::choose(isDesktop(), settings().isDevelopment(), environment.storage, m_writer))
    , m_http(HttpClientConfig{settings().apiBaseUrl, std::chrono::milliseconds(settings().apiTimeoutMs)},
             m_tokens, m_scheduler, m_translator)
    , m_account(m_http, m_tokens, m_clock, m_translator)
    , m_liveChannelGate(m_account, m_tokens, [this]() -> LiveChannel& { return liveChannel(); }) {
    followNetwork(m_queryCache);
}

WindowContext::~WindowContext() {
    for (auto it = contexts().begin(); it != contexts().end();) {
        if (it.value() == this)
            it = contexts().erase(it);
        else
            ++it;
    }
}

WindowContext& WindowContext::of(const QJSEngine* engine) {
    WindowContext* context = contexts().value(engine);
    Q_ASSERT_X(context, "WindowContext::of", "engine has no window context");
    return *context;
}

LiveChannel& WindowContext::liveChannel() {
    if (!m_liveChannel)
        m_liveChannel = std::make_unique<LiveChannel>(QUrl(settings().wsUrl), m_scheduler);
    return *m_liveChannel;
}

void WindowContext::boot() {
    static const Logger bootstrap = Logger::app().child(u"bootstrap");
    m_account.registerHandlers();
    bootstrap.info(QStringLiteral("Application bootstrapped"));
    m_account.startRestore();
    // The language start-up cannot fail in a way that stops the window; it logs its own problems.
    runLanguageStartup(m_languageStore, m_environment.bridge, m_environment.systemLanguage);
}

void WindowContext::attachTo(QQmlEngine& engine) {
    contexts().insert(&engine, this);
    // Qt 6.4 does not look for the compiled-in modules' qmldir files by itself; without it QML
    // files of one module (ToastArea, ErrorPanel) are not types in another.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The singletons handed to QML belong to this context, not to the engine.
    QJSEngine::setObjectOwnership(&m_translator, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_toasts, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_theme, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_uiPreferences, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_account, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_windows, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&m_page, QJSEngine::CppOwnership);
}

} // namespace tarnwick
