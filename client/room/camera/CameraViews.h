// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"
#include "room/camera/CameraPeopleModel.h"
#include "room/camera/MemberCamera.h"
#include "room/hub/RoomHubEvents.h"
#include "room/members/Members.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <optional>

namespace tarnwick {

class PersonalSettingsStore;
class RoomSessionStore;
class ToastQueue;
class Translator;
class VoiceController;

/// Member ids to names, in the order they came.
class NameMap {
public:
    bool contains(const QString& id) const;
    QString value(const QString& id) const;
    /// Adds, or renames in place.
    void insert(const QString& id, const QString& name);
    bool remove(const QString& id);
    /// Keeps only those `keep` says yes to; true when any went.
    bool retain(const std::function<bool(const QString& id)>& keep);
    QStringList ids() const;
    QSet<QString> idSet() const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    friend bool operator==(const NameMap&, const NameMap&) = default;

private:
    QList<std::pair<QString, QString>> m_entries;
};

/// What the camera views work with; all of it belongs to the room window and outlives them.
struct CameraViewsContext {
    VoiceController& voice;
    PersonalSettingsStore& personal;
    const Translator& translator;
    ToastQueue& toasts;
    /// The room and the user.
    const RoomSessionStore& session;
    /// Sends one camera-view signal over the room's hub.
    std::function<AsyncResult<void>(const QString& toId, CameraAction action)> send;
    /// Whether the user ignores that member.
    std::function<bool(const QString& id)> ignored;
};

/// Who watches whose camera in a room, from the user's side: the cameras the user asked to watch
/// (`pending`) or may watch (`watching`), and the members who asked to watch the user's camera
/// (`requests`) or may (`viewers`); every map from member id to name. It answers the camera-view
/// signals of the hub, sends the user's own, keeps the maps to what is still possible (members
/// online, cameras on) and hands the voice connection what to receive and whom to allow.
class CameraViews final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room screen owns its camera views")
    /// The own camera panel's lists: memberId, name, rank.
    Q_PROPERTY(tarnwick::CameraPeopleModel* requests READ requestsModel CONSTANT)
    Q_PROPERTY(tarnwick::CameraPeopleModel* viewers READ viewersModel CONSTANT)
    /// The watched cameras above the chat: memberId, name, rank, large.
    Q_PROPERTY(tarnwick::CameraPeopleModel* strip READ stripModel CONSTANT)
    /// The enlarged tile's member, empty when none.
    Q_PROPERTY(QString enlarged READ enlarged NOTIFY enlargedChanged)
    /// The user's camera is on: the panel shows.
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY cameraOnChanged)
    /// The standing answer to requests: 0 ask, 1 accept all, 2 reject all.
    Q_PROPERTY(int policy READ policyValue WRITE setPolicyValue NOTIFY policyChanged)
    Q_PROPERTY(QString policyLabel READ policyLabel NOTIFY policyChanged)
    /// The policy menu: value and label.
    Q_PROPERTY(QVariantList policyChoices READ policyChoices NOTIFY policyChanged)
    /// "Watching ({count})".
    Q_PROPERTY(QString viewersTitle READ viewersTitle NOTIFY changed)

public:
    using Names = NameMap;

    explicit CameraViews(CameraViewsContext context, QObject* parent = nullptr);
    ~CameraViews() override;

    const Names& pending() const { return m_pending; }
    const Names& watching() const { return m_watching; }
    const Names& viewers() const { return m_viewers; }
    const Names& requests() const { return m_requests; }

    CameraPeopleModel* requestsModel() { return &m_requestsModel; }
    CameraPeopleModel* viewersModel() { return &m_viewersModel; }
    CameraPeopleModel* stripModel() { return &m_stripModel; }
    QString enlarged() const { return m_enlarged; }
    bool cameraOn() const { return m_cameraOn; }
    int policyValue() const;
    void setPolicyValue(int policy);
    QString policyLabel() const;
    QVariantList policyChoices() const;
    QString viewersTitle() const;

    /// A member's camera: off without one on, else by the maps.
    MemberCamera memberCamera(const QString& id) const;
    static QString toastId(const QString& memberId) { return QStringLiteral("camera-request-") + memberId; }

    /// A camera-view signal from the hub.
    void receive(const CameraViewSignalEvent& event);
    /// The people in the room now, the user included; names and ranks for the lists.
    void setMembers(const QList<MemberView>& members);

    /// Asks to watch a member's camera.
    Q_INVOKABLE void watch(const QString& memberId);
    Q_INVOKABLE void stopWatching(const QString& memberId);
    /// The members list's camera button and menu item: watch, or stop watching (or asking).
    Q_INVOKABLE void toggleWatching(const QString& memberId);
    Q_INVOKABLE void accept(const QString& memberId) { answer(memberId, true); }
    Q_INVOKABLE void reject(const QString& memberId) { answer(memberId, false); }
    Q_INVOKABLE void kick(const QString& memberId);
    /// The user ignores a member: a viewer is kicked, a waiting request rejected.
    void ignore(const QString& memberId);
    /// A strip tile clicked: it becomes the large one, or small again when it was.
    Q_INVOKABLE void toggleEnlarged(const QString& memberId);

signals:
    /// Any of the four maps changed.
    void changed();
    void enlargedChanged();
    void cameraOnChanged();
    void policyChanged();

private:
    void answer(const QString& memberId, bool accepting);
    void send(const QString& toId, CameraAction action);
    void onVoice();
    bool prune();
    void dropRequest(const QString& id);
    /// Brings the lists, the strip and the connection to the maps as they are now.
    void refresh();
    void showQuality();
    bool isMe(const QString& id) const;
    QString nameOf(const QString& id) const;
    QString tr(QStringView key) const;

    CameraViewsContext m_context;
    Names m_pending;
    Names m_watching;
    Names m_viewers;
    Names m_requests;
    QHash<QString, MemberView> m_members;
    QSet<QString> m_online;
    QSet<QString> m_owners;
    bool m_cameraOn = false;
    QString m_enlarged;
    QHash<QString, bool> m_shownHigh;
    // What the lists and the connection last got, to tell a change.
    std::array<NameMap, 4> m_seen;
    QSet<QString> m_sentWatching;
    QSet<QString> m_sentViewers;
    CameraPeopleModel m_requestsModel;
    CameraPeopleModel m_viewersModel;
    CameraPeopleModel m_stripModel;
};

} // namespace tarnwick
