// SPDX-License-Identifier: MIT
#include "app/chrome/ShellActions.h"

#include "foundation/context/WindowContext.h"
#include "foundation/handover/JoinLauncher.h"

#include <QQmlEngine>

namespace tarnwick {

ShellActions::ShellActions(WindowContext& context, LinkOpener opener, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_opener(std::move(opener)) {
    // aboutText holds a translated version line, so a language change has to signal it again.
    connect(&context.translator(), &Translator::languageChanged, this, &ShellActions::aboutTextChanged);
}

ShellActions* ShellActions::create(QQmlEngine* engine, QJSEngine*) {
    WindowContext& context = WindowContext::of(engine);
    // Owned by the engine: one per window, gone with it.
    return new ShellActions(context, LinkOpener(QUrl(context.environment().constants.publicWebUrl)), nullptr);
}

void ShellActions::toggleTheme() {
    UiPreferences& preferences = m_context.uiPreferences();
    // Only "dark" switches to light; any other value, "system" included, switches to dark.
    preferences.setTheme(preferences.theme() == u"dark" ? QStringLiteral("light") : QStringLiteral("dark"));
}

void ShellActions::setLanguage(const QString& code) {
    // An unknown code is ignored without telling the user.
    if (const auto language = languageFromCode(code))
        m_context.languageStore().setLanguage(*language);
}

void ShellActions::buyService() {
    QUrl pricing(m_context.environment().constants.publicWebUrl);
    // setPath keeps the scheme and host of the configured address and replaces any path it had.
    pricing.setPath(QStringLiteral("/pricing"));
    if (!m_opener.open(pricing))
        m_context.toasts().error(m_context.translator().translate(u"toolbar.openLinkFailed"));
}

void ShellActions::refresh() {
    m_context.queryCache().clear();
    // What lives only as long as a page: a reload starts these afresh.
    UiPreferences& preferences = m_context.uiPreferences();
    // Resets the favourites filter and room search, which otherwise survive the rebuild;
    // reloadRequested is emitted last, after the cache and preferences are reset.
    preferences.setFavoritesMode(false);
    preferences.setRoomSearch({});
    emit reloadRequested();
}

void ShellActions::openSalesRoom() {
    const auto& salesRoom = m_context.settings().salesRoomId;
    // salesRoomId is optional; without one the user gets an info toast and nothing is joined.
    if (!salesRoom) {
        m_context.toasts().info(m_context.translator().translate(u"toolbar.salesRoomUnavailable"));
        return;
    }
    openJoin(m_context, {*salesRoom, m_context.translator().translate(u"toolbar.salesRoomTitle")});
}

QString ShellActions::productName() const {
    return m_context.environment().constants.name;
}

QString ShellActions::aboutText() const {
    const AppConstants& constants = m_context.environment().constants;
    // Gives four lines: "name - tagline", the translated version line, the web address and the
    // support address.
    return constants.name + QStringLiteral(" - ") + constants.tagline + u'\n' +
           m_context.translator().translate(u"about.version",
                                            {{QStringLiteral("version"), constants.version}}) +
           u'\n' + constants.publicWebUrl + u'\n' + constants.supportEmail;
}

} // namespace tarnwick
