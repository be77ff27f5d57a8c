// SPDX-License-Identifier: MIT
#include "room/join/JoinWindow.h"

#include "foundation/async/Owned.h"
#include "foundation/context/WindowContext.h"
#include "room/join/JoinForm.h"
#include "room/records/Avatars.h"

#include <QQmlEngine>
#include <QUuid>
#include <cmath>

namespace tarnwick {
namespace {

// A target needs a non-empty string id and a string title, which may be empty; anything else
// yields nothing and the message is ignored.
std::optional<JoinTarget> readTarget(const QJsonObject& message) {
    const QJsonValue id = message.value(u"id");
    const QJsonValue title = message.value(u"title");
    if (!id.isString() || id.toString().isEmpty() || !title.isString())
        return std::nullopt;
    return JoinTarget{id.toString(), title.toString()};
}

} // namespace

JoinWindow::JoinWindow(WindowContext& context, std::unique_ptr<JoinVault> vault, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_vault(std::move(vault))
    , m_api(context.http())
    , m_opener(QUrl(context.environment().constants.publicWebUrl)) {
    // The first target comes with the page's reply; without a valid one no form exists until a
    // target event arrives.
    if (const auto target = readTarget(context.page().reply()))
        showTarget(*target);
    // Later targets arrive as the join window's target event and take the same path through
    // showTarget.
    m_retarget =
        context.windows().listen(eventName(WindowKind::Join, u"target"), [this](const QJsonObject& message) {
            if (const auto target = readTarget(message))
                showTarget(*target);
        });
}

// Were the form left as a child, the QObject base destructor would delete it only after m_api and
// m_vault are already destroyed.
JoinWindow::~JoinWindow() {
    // The form leans on members of this object; it goes first.
    delete m_form;
}

JoinWindow* JoinWindow::create(QQmlEngine* engine, QJSEngine*) {
    // Owned by the engine: one per window, gone with it.
    WindowContext& context = WindowContext::of(engine);
    return new JoinWindow(
        context, std::make_unique<BridgeJoinVault>(context.environment().bridge, context.translator()),
        nullptr);
}

void JoinWindow::showTarget(const JoinTarget& target) {
    // A repeat of the current room with a live form changes nothing, not even the title.
    if (m_target && m_target->id == target.id && m_form)
        return;
    if (m_form) {
        // A knock still waiting is withdrawn; closing the window, by contrast, leaves it to lapse.
        if (const auto knockId = m_form->pendingKnockId())
            startOwned(this, m_api.cancelKnock(m_form->roomId(), *knockId));
        // Deletion waits for the event loop; m_form is pointed at the new form straight after.
        m_form->deleteLater();
    }
    m_target = target;
    // The form's lambdas capture the context by reference rather than this.
    WindowContext& context = m_context;
    // Each form gets its own SavedAccounts; the device id is read from storage on every call, and
    // each knock id is a fresh UUID without braces.
    m_form = new JoinForm(
        JoinFormDependencies{
            .api = m_api,
            .vault = *m_vault,
            .accounts = SavedAccounts(context.environment().storage, context.writer()),
            .scheduler = context.scheduler(),
            .translator = context.translator(),
            .deviceId = [&context] { return deviceId(context.environment().storage, context.writer()); },
            .newKnockId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
        },
        target.id, this);
    connect(m_form, &JoinForm::joined, this, &JoinWindow::takeJoined);
    connect(m_form, &JoinForm::held, this, &JoinWindow::takeHeld);
    connect(m_form, &JoinForm::closeRequested, this, [&context] { context.windows().close(); });
    context.windows().setTitle(
        context.translator().translate(u"join.loginTitle", {{QStringLiteral("room"), target.title}}));
    // roomTitle shares this notification, so QML rereads both the form and the title.
    emit formChanged();
}

int JoinWindow::heightFor(qreal bodyHeight, qreal dropDownBottom) {
    // The taller of body and open list, rounded up, plus the chrome: body 300.2 with the list
    // closed (0) gives 301 + 35 = 336.
    return static_cast<int>(std::ceil(std::max(bodyHeight, dropDownBottom))) + kChromeHeight;
}

void JoinWindow::fitContent(qreal bodyHeight, qreal dropDownBottom) {
    // Only the height follows the content; the width stays kWidth.
    m_context.windows().setSize(QSize(kWidth, heightFor(bodyHeight, dropDownBottom)));
}

void JoinWindow::buyNickname() {
    m_opener.open(QUrl(m_context.environment().constants.publicWebUrl));
}

int JoinWindow::avatarCount() {
    return kAvatarCount;
}

void JoinWindow::takeJoined(const JoinResponse& session, int avatarIndex) {
    WindowService& windows = m_context.windows();
    // The session goes to the main window before this window closes.
    windows.emitTo(
        kMainLabel, eventName(WindowKind::Join, u"joined"),
        {{QStringLiteral("session"), session.toJson()}, {QStringLiteral("avatarIndex"), avatarIndex}});
    windows.close();
}

void JoinWindow::takeHeld(const QString& message) {
    WindowService& windows = m_context.windows();
    windows.emitTo(kMainLabel, eventName(WindowKind::Join, u"held"), {{QStringLiteral("message"), message}});
    windows.close();
}

} // namespace tarnwick
