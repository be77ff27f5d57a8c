// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"
#include "foundation/timing/Timer.h"
#include "room/join/JoinRules.h"
#include "room/join/SavedAccounts.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tarnwick {

class JoinApi;
class JoinVault;
class Scheduler;
class Translator;

/// What a join form works with; all of it belongs to the join window.
struct JoinFormDependencies {
    JoinApi& api;
    JoinVault& vault;
    SavedAccounts accounts;
    Scheduler& scheduler;
    const Translator& translator;
    std::function<QString()> deviceId;
    std::function<QString()> newKnockId;
};

/// The join form for one target room: mode, name, passwords and avatar, saved accounts and their
/// vault passwords, the status line, the join request and knocking at a locked room. Switching
/// the window to another room makes a new form.
class JoinForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the join window")
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString roomPassword READ roomPassword WRITE setRoomPassword NOTIFY changed)
    Q_PROPERTY(int avatarIndex READ avatarIndex WRITE chooseAvatar NOTIFY changed)
    Q_PROPERTY(Field errorField READ errorField NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(StatusKind statusKind READ statusKind NOTIFY changed)
    /// The join request is on its way or a knock waits: everything but Cancel is disabled.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool cancelEnabled READ cancelEnabled NOTIFY changed)
    /// The saved accounts of the current mode, most recent first: {name, avatarIndex} each.
    Q_PROPERTY(QVariantList recentAccounts READ recentAccounts NOTIFY recentChanged)
    Q_PROPERTY(int nameInputLength READ nameInputLength CONSTANT)
    Q_PROPERTY(int passwordInputLength READ passwordInputLength CONSTANT)

public:
    enum class Mode { Guest, Member, Registered };
    Q_ENUM(Mode)
    enum class Field { None, Name, Password, RoomPassword };
    Q_ENUM(Field)
    /// Which line the status shows, in its order of precedence.
    enum class StatusKind { Error, Knocking, Connecting, Information, Ready };
    Q_ENUM(StatusKind)

    static constexpr std::chrono::milliseconds kKnockPollInterval{3000};

    JoinForm(JoinFormDependencies dependencies, QString roomId, QObject* parent = nullptr);
    ~JoinForm() override;

    Mode mode() const { return static_cast<Mode>(m_choice); }
    JoinChoice choice() const { return m_choice; }
    void setMode(Mode mode);
    const QString& username() const { return m_username; }
    void setUsername(const QString& name);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    const QString& roomPassword() const { return m_roomPassword; }
    void setRoomPassword(const QString& password);
    int avatarIndex() const { return m_avatar; }
    Field errorField() const;
    QString statusText() const;
    StatusKind statusKind() const;
    bool busy() const { return m_state != State::Idle; }
    bool sending() const { return m_state == State::Sending; }
    bool knocking() const { return m_state == State::Knocking; }
    bool cancelEnabled() const { return m_state != State::Sending; }
    QVariantList recentAccounts() const;
    static int nameInputLength() { return kNameInputLength; }
    static int passwordInputLength() { return kPasswordInputLength; }
    const QString& roomId() const { return m_roomId; }

    /// The knock to withdraw when the form is thrown away while one waits.
    std::optional<QString> pendingKnockId() const;

    Q_INVOKABLE void join();
    /// Withdraws a waiting knock; otherwise asks to close the window (never while sending).
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void saveAccount();
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void pickRecent(int index);
    Q_INVOKABLE void chooseAvatar(int index);
    Q_INVOKABLE void previousAvatar();
    Q_INVOKABLE void nextAvatar();

signals:
    void changed();
    void recentChanged();
    /// The service let the user in.
    void joined(const tarnwick::JoinResponse& session, int avatarIndex);
    /// The room is on hold: the message goes to the main window.
    void held(const QString& message);
    void closeRequested();
    void focusNameRequested();

private:
    enum class State { Idle, Sending, Knocking };
    struct Knock {
        QString id;
        JoinRequest request;
    };
    struct Problem {
        Field field = Field::None;
        QString text;
    };

    void send(JoinRequest request);
    void settleJoin(const JoinRequest& request, const Result<JoinResponse>& outcome);
    void pollKnock();
    void settlePoll(const QString& knockId, const Result<KnockStatus>& status);
    void leaveKnock();
    void showError(Field field, QString text);
    void showInformation(const QString& key);
    /// Empties what the previous account's vault entry filled in, and loads the new one's.
    void followAccount();
    void fillFromVault(quint64 generation, const std::optional<JoinCredential>& loaded);

    JoinFormDependencies m_deps;
    QString m_roomId;
    JoinChoice m_choice = JoinChoice::Guest;
    QString m_username;
    QString m_password;
    QString m_roomPassword;
    int m_avatar = 0;
    std::optional<Problem> m_error;
    QString m_information;
    State m_state = State::Idle;
    std::optional<Knock> m_knock;
    Timer m_pollTimer;
    // The account whose vault entry was asked for last, and what that entry held.
    std::optional<std::pair<JoinChoice, QString>> m_vaultAccount;
    std::optional<JoinCredential> m_remembered;
    quint64 m_vaultGeneration = 0;
};

} // namespace tarnwick
