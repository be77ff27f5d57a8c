// SPDX-License-Identifier: MIT
#include "room/join/JoinForm.h"

#include "foundation/async/Owned.h"
#include "foundation/errors/ErrorCodes.h"
#include "foundation/i18n/Translator.h"
#include "room/join/JoinApi.h"
#include "room/join/JoinVault.h"
#include "room/records/Avatars.h"

#include <QVariantMap>

namespace tarnwick {
namespace {

JoinForm::Field fieldOf(JoinField field) {
    switch (field) {
    case JoinField::None:
        return JoinForm::Field::None;
    case JoinField::Name:
        return JoinForm::Field::Name;
    case JoinField::Password:
        return JoinForm::Field::Password;
    case JoinField::RoomPassword:
        return JoinForm::Field::RoomPassword;
    }
    // Reached only for a JoinField value outside the four named cases.
    return JoinForm::Field::None;
}

} // namespace

// followAccount at the end starts a vault load for the preset account, so a stored password can
// fill the form without the user typing.
JoinForm::JoinForm(JoinFormDependencies dependencies, QString roomId, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_roomId(std::move(roomId)) {
    // The most recent saved account sets the form up; without one it starts as a nameless guest.
    const QList<SavedAccount> saved = m_deps.accounts.read();
    if (!saved.isEmpty()) {
        m_choice = saved.first().choice;
        m_username = saved.first().username;
        m_avatar = saved.first().avatarIndex;
    }
    followAccount();
}

JoinForm::~JoinForm() = default;

void JoinForm::setMode(Mode mode) {
    // Relies on Mode and JoinChoice sharing numeric values.
    const auto choice = static_cast<JoinChoice>(mode);
    if (busy() || choice == m_choice)
        return;
    m_choice = choice;
    m_error.reset();
    followAccount();
    emit changed();
    // recentChanged follows because the recent list is filtered by the current choice.
    emit recentChanged();
}

void JoinForm::setUsername(const QString& name) {
    if (busy() || name == m_username)
        return;
    m_username = name;
    // A new name drops any information notice; followAccount may then clear passwords the previous
    // account's vault entry filled in and start a load for the new name.
    m_information.clear();
    followAccount();
    emit changed();
}

void JoinForm::setPassword(const QString& password) {
    if (busy() || password == m_password)
        return;
    m_password = password;
    emit changed();
}

void JoinForm::setRoomPassword(const QString& password) {
    if (busy() || password == m_roomPassword)
        return;
    m_roomPassword = password;
    emit changed();
}

void JoinForm::chooseAvatar(int index) {
    if (busy())
        return;
    // The index is normalised before the comparison, so a request that lands on the current avatar
    // emits nothing.
    const int avatar = tarnwick::avatarIndex(index);
    if (avatar == m_avatar)
        return;
    m_avatar = avatar;
    emit changed();
}

void JoinForm::previousAvatar() {
    // Steps by one and leaves any out-of-range result to avatarIndex inside chooseAvatar.
    chooseAvatar(m_avatar - 1);
}

void JoinForm::nextAvatar() {
    chooseAvatar(m_avatar + 1);
}

JoinForm::Field JoinForm::errorField() const {
    return m_error ? m_error->field : Field::None;
}

// Order sets priority: an error shows even while knocking, and knocking wins over a request in
// flight.
JoinForm::StatusKind JoinForm::statusKind() const {
    if (m_error)
        return StatusKind::Error;
    if (m_state == State::Knocking)
        return StatusKind::Knocking;
    if (m_state == State::Sending)
        return StatusKind::Connecting;
    if (!m_information.isEmpty())
        return StatusKind::Information;
    return StatusKind::Ready;
}

QString JoinForm::statusText() const {
    switch (statusKind()) {
    case StatusKind::Error:
        return m_error->text;
    case StatusKind::Knocking:
        return m_deps.translator.translate(u"join.knocking");
    case StatusKind::Connecting:
        return m_deps.translator.translate(u"join.connecting");
    case StatusKind::Information:
        return m_information;
    case StatusKind::Ready:
        break;
    }
    return m_deps.translator.translate(u"join.ready");
}

// Reads the store afresh on each call; pickRecent indexes into this same filtered list.
QVariantList JoinForm::recentAccounts() const {
    QVariantList list;
    for (const SavedAccount& account : m_deps.accounts.read()) {
        if (account.choice == m_choice) {
            list.append(QVariantMap{{QStringLiteral("name"), account.username},
                                    {QStringLiteral("avatarIndex"), account.avatarIndex}});
        }
    }
    return list;
}

std::optional<QString> JoinForm::pendingKnockId() const {
    return m_knock ? std::optional(m_knock->id) : std::nullopt;
}

void JoinForm::join() {
    if (busy())
        return;
    if (const auto problem = validateJoin(m_choice, m_username, m_password, m_roomPassword)) {
        showError(fieldOf(problem->field), m_deps.translator.translate(problem->key, problem->params));
        return;
    }
    m_error.reset();
    // A guest never sends a password and only a registered join sends the room password, whatever
    // the fields hold; the knock id is fresh for each join.
    send(JoinRequest{
        .choice = m_choice,
        .username = m_username.trimmed(),
        .password = m_choice == JoinChoice::Guest ? QString() : m_password,
        .roomPassword = m_choice == JoinChoice::Registered ? m_roomPassword : QString(),
        .deviceId = m_deps.deviceId(),
        .knockId = m_deps.newKnockId(),
    });
}

void JoinForm::send(JoinRequest request) {
    m_state = State::Sending;
    emit changed();
    // request is captured by value so settleJoin can keep it whole for a later knock retry.
    startOwned(this, m_deps.api.join(m_roomId, request),
               [this, request](const Result<JoinResponse>& outcome) { settleJoin(request, outcome); });
}

void JoinForm::settleJoin(const JoinRequest& request, const Result<JoinResponse>& outcome) {
    m_state = State::Idle;
    if (outcome) {
        emit changed();
        emit joined(*outcome, m_avatar);
        return;
    }
    const AppError& error = outcome.error();
    const QString code = error.code.value_or(QString());
    if (code == u"ENTRY_PENDING") {
        // Kept whole: an accepted knock sends the very same request again.
        m_knock = Knock{request.knockId, request};
        m_state = State::Knocking;
        // The first poll waits a full interval; after that, settlePoll re-arms the timer for each
        // next poll.
        m_pollTimer.start(m_deps.scheduler, kKnockPollInterval, [this] { pollKnock(); });
        emit changed();
        return;
    }
    if (code == u"ROOM_ON_HOLD") {
        emit changed();
        emit held(error.message);
        return;
    }
    if (code == u"NAME_RESERVED") {
        showError(Field::Name, error.message);
        emit focusNameRequested();
        return;
    }
    if (code == u"INVALID_CREDENTIALS") {
        // Bad credentials empty both password fields, then fall through to the generic error
        // below.
        m_password.clear();
        m_roomPassword.clear();
    }
    showError(Field::None, error.message);
}

void JoinForm::pollKnock() {
    // Guards against a timer firing after the knock was cancelled or settled.
    if (!m_knock || m_state != State::Knocking)
        return;
    const QString knockId = m_knock->id;
    startOwned(this, m_deps.api.knockStatus(m_roomId, knockId),
               [this, knockId](const Result<KnockStatus>& status) { settlePoll(knockId, status); });
}

void JoinForm::settlePoll(const QString& knockId, const Result<KnockStatus>& status) {
    // An answer for a knock given up meanwhile is dropped.
    if (!m_knock || m_knock->id != knockId || m_state != State::Knocking)
        return;
    // A failed poll is ignored. The next one waits its full interval after this answer, so polls
    // never overlap on a slow connection.
    if (!status || *status == KnockStatus::Pending) {
        m_pollTimer.start(m_deps.scheduler, kKnockPollInterval, [this] { pollKnock(); });
        return;
    }
    switch (*status) {
    case KnockStatus::Pending:
        return;
    case KnockStatus::Accepted: {
        // The request is copied out before leaveKnock resets m_knock, then resent unchanged with
        // the same knock id.
        JoinRequest request = m_knock->request;
        leaveKnock();
        send(std::move(request));
        return;
    }
    case KnockStatus::Rejected:
        leaveKnock();
        showError(Field::None, m_deps.translator.translate(u"errors.codes.ENTRY_REJECTED"));
        return;
    case KnockStatus::Gone:
        leaveKnock();
        showError(Field::None, m_deps.translator.translate(u"join.knockExpired"));
        return;
    }
}

void JoinForm::leaveKnock() {
    // Resetting the timer stops any pending poll; an answer already in flight is dropped by
    // settlePoll's id check.
    m_state = State::Idle;
    m_knock.reset();
    m_pollTimer.reset();
}

void JoinForm::cancel() {
    // A join in flight cannot be cancelled; the call is ignored.
    if (m_state == State::Sending)
        return;
    if (m_state == State::Knocking) {
        // The id is taken before leaveKnock empties m_knock.
        const QString knockId = m_knock->id;
        leaveKnock();
        m_information.clear();
        emit changed();
        // Its failure changes nothing here: the service lets a forgotten knock lapse.
        startOwned(this, m_deps.api.cancelKnock(m_roomId, knockId));
        return;
    }
    // Outside a knock, cancel means leaving the form.
    emit closeRequested();
}

void JoinForm::saveAccount() {
    if (busy())
        return;
    const QString name = m_username.trimmed();
    if (name.isEmpty()) {
        showError(Field::Name, m_deps.translator.translate(u"join.saveNeedsName"));
        emit focusNameRequested();
        return;
    }
    // save reports whether an existing entry was edited, which picks the notice below.
    const bool edited = m_deps.accounts.save(SavedAccount{m_choice, name, m_avatar});
    // Credentials go to the vault only for a choice with a credential mode and when at least one
    // password is filled; the room password is kept only for Registered.
    if (const auto mode = credentialMode(m_choice);
        mode && (!m_password.isEmpty() || !m_roomPassword.isEmpty())) {
        const QString roomPassword = m_choice == JoinChoice::Registered ? m_roomPassword : QString();
        m_deps.vault.save(*mode, name, JoinCredential{m_password, roomPassword});
        // Marking them as remembered lets followAccount clear them later if the user switches
        // account without touching them.
        m_remembered = JoinCredential{m_password, roomPassword};
    }
    m_error.reset();
    emit recentChanged();
    showInformation(edited ? QStringLiteral("join.accountEdited") : QStringLiteral("join.accountSaved"));
}

void JoinForm::deleteAccount() {
    if (busy())
        return;
    const QString name = m_username.trimmed();
    // When no entry matches the current choice and trimmed name, nothing else is touched.
    if (!m_deps.accounts.remove(m_choice, name)) {
        showInformation(QStringLiteral("join.nothingToDelete"));
        return;
    }
    if (const auto mode = credentialMode(m_choice))
        m_deps.vault.remove(*mode, name);
    m_remembered.reset();
    m_username.clear();
    m_password.clear();
    m_roomPassword.clear();
    m_error.reset();
    // With the name now empty, followAccount clears the vault account and bumps the generation
    // whenever one was set, so a load still pending for the deleted name is ignored.
    followAccount();
    emit recentChanged();
    showInformation(QStringLiteral("join.accountDeleted"));
}

void JoinForm::pickRecent(int index) {
    if (busy())
        return;
    const QVariantList recent = recentAccounts();
    if (index < 0 || index >= recent.size())
        return;
    const QVariantMap account = recent.at(index).toMap();
    m_username = account.value(QStringLiteral("name")).toString();
    // The stored index is normalised again, as an entry may hold any integer.
    m_avatar = tarnwick::avatarIndex(account.value(QStringLiteral("avatarIndex")).toInt());
    m_error.reset();
    m_information.clear();
    followAccount();
    emit changed();
}

void JoinForm::showError(Field field, QString text) {
    m_error = Problem{field, std::move(text)};
    emit changed();
}

void JoinForm::showInformation(const QString& key) {
    m_information = m_deps.translator.translate(key);
    emit changed();
}

void JoinForm::followAccount() {
    // Trimmed and lowercased, so "Ann " and "ann" name the same vault account and switching
    // between them triggers no reload.
    const QString name = m_username.trimmed().toLower();
    const auto mode = credentialMode(m_choice);
    std::optional<std::pair<JoinChoice, QString>> account;
    if (mode && !name.isEmpty())
        account = std::pair{m_choice, name};
    if (account == m_vaultAccount)
        return;
    // Whatever the previous account's entry filled in, and is still there untouched, goes.
    if (m_remembered) {
        // A field is cleared only if it still equals the remembered value, so a password the user
        // typed over survives the switch.
        if (!m_remembered->password.isEmpty() && m_password == m_remembered->password)
            m_password.clear();
        if (!m_remembered->roomPassword.isEmpty() && m_roomPassword == m_remembered->roomPassword)
            m_roomPassword.clear();
        m_remembered.reset();
    }
    m_vaultAccount = account;
    // Each change of account bumps the generation, and a load answering for an older one is
    // dropped in fillFromVault. Typing "a" then "an" starts loads 1 and 2, and only load 2 can
    // fill the form.
    const quint64 generation = ++m_vaultGeneration;
    if (!account)
        return;
    startOwned(this, m_deps.vault.load(*mode, name),
               [this, generation](const std::optional<JoinCredential>& loaded) {
                   fillFromVault(generation, loaded);
               });
}

void JoinForm::fillFromVault(quint64 generation, const std::optional<JoinCredential>& loaded) {
    // The mode or the name moved on while the vault answered.
    if (generation != m_vaultGeneration || !loaded)
        return;
    m_remembered = *loaded;
    // Only empty fields are filled, so anything typed while the vault answered is kept; the room
    // password applies to Registered alone.
    if (m_password.isEmpty())
        m_password = loaded->password;
    if (m_roomPassword.isEmpty() && m_choice == JoinChoice::Registered)
        m_roomPassword = loaded->roomPassword;
    emit changed();
}

} // namespace tarnwick
