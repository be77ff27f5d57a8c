// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"
#include "room/camera/CameraViews.h"
#include "room/composer/Composer.h"
#include "room/look/RoomLook.h"
#include "room/members/Members.h"
#include "room/members/MembersModel.h"
#include "room/members/PrivateChats.h"
#include "room/timeline/AlertPlayer.h"
#include "room/timeline/ChatPictures.h"
#include "room/timeline/TimelineModel.h"
#include "room/voice/VoiceController.h"
#include "room/voice/VoiceRoom.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tarnwick {

class ArrivalTimeFormat;
class LocalStorage;
class MentionMatcher;
class PersonalSettingsStore;
class RoomApi;
class RoomHub;
class RoomSessionStore;
class Theme;
class ToastQueue;
class Translator;
class VoiceApi;

/// What a room screen works with; all of it belongs to the window and outlives the screen.
struct RoomScreenContext {
    RoomHub& hub;
    RoomSessionStore& session;
    RoomApi& api;
    PersonalSettingsStore& personal;
    Scheduler& scheduler;
    const Clock& clock;
    Translator& translator;
    ToastQueue& toasts;
    Theme& theme;
    LocalStorage* storage; ///< null: recent smileys are not kept
    ChatPictureCache::Fetch fetchPicture;
    AlertPlayer::MakeOutput alertOutput;
    bool salesRoom = false;
    VoiceApi& voiceApi;
    /// The media engine for each voice connection; without one the room has no voice.
    std::function<std::unique_ptr<media::MediaClient>()> makeMedia;
};

/// The room screen of a room window: the public chat and the private chats, the members list with
/// its status line, the chat bar, the ignore list, the alerts and the room's look. It turns the
/// hub's events into timeline entries, private lines, notices and alerts, and hands the views
/// models and ready values; the views hold no rules.
class RoomScreen final : public QObject, private LineDecor {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room window owns its screen")
    Q_PROPERTY(tarnwick::ChatEntriesModel* timeline READ timeline CONSTANT)
    Q_PROPERTY(tarnwick::ChatEntriesModel* privateLines READ privateLines CONSTANT)
    Q_PROPERTY(tarnwick::MembersModel* members READ members CONSTANT)
    Q_PROPERTY(tarnwick::Composer* composer READ composer CONSTANT)
    Q_PROPERTY(tarnwick::ChatPictureCache* pictureCache READ pictureCache CONSTANT)
    /// The voice bar's state and actions.
    Q_PROPERTY(tarnwick::VoiceController* voice READ voice CONSTANT)
    /// Who watches whose camera: the strip, the own camera panel, the watch actions.
    Q_PROPERTY(tarnwick::CameraViews* cameras READ cameras CONSTANT)
    Q_PROPERTY(QString roomId READ roomId CONSTANT)
    /// The private chats as tabs after Everyone: peerId, name, unread.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY chatsChanged)
    /// The selected private chat's peer; empty for Everyone.
    Q_PROPERTY(QString selectedChat READ selectedChat NOTIFY chatsChanged)
    Q_PROPERTY(QString selectedMember READ selectedMember NOTIFY selectedMemberChanged)
    // The status line.
    Q_PROPERTY(bool locked READ locked NOTIFY statusLineChanged)
    Q_PROPERTY(QString speakersText READ speakersText NOTIFY statusLineChanged)
    Q_PROPERTY(QString presenceText READ presenceText NOTIFY statusLineChanged)
    /// Connecting or reconnecting: the presence text is the connection's state.
    Q_PROPERTY(bool connecting READ connecting NOTIFY statusLineChanged)
    // The room's look.
    Q_PROPERTY(bool modern READ modern NOTIFY lookChanged)
    Q_PROPERTY(bool smileys READ smileys NOTIFY lookChanged)
    Q_PROPERTY(bool salesRoom READ salesRoom CONSTANT)
    /// Each line marked right to left.
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY lookChanged)
    Q_PROPERTY(QColor welcomeColour READ welcomeColour NOTIFY lookChanged)
    /// "Welcome {name}" above the sales room's welcome, marked right to left.
    Q_PROPERTY(QString greeting READ greeting NOTIFY lookChanged)
    /// The background of a line that names the user.
    Q_PROPERTY(QColor mentionTint READ mentionTint NOTIFY lookChanged)
    /// The chat's backdrop: kind (0 none, 1 fill, 2 gradient), fill, angle (CSS degrees) and
    /// stops (position and colour).
    Q_PROPERTY(int backdropKind READ backdropKind NOTIFY lookChanged)
    Q_PROPERTY(QColor backdropFill READ backdropFill NOTIFY lookChanged)
    Q_PROPERTY(qreal backdropAngle READ backdropAngle NOTIFY lookChanged)
    Q_PROPERTY(QVariantList backdropStops READ backdropStops NOTIFY lookChanged)
    // The chat bar's lists.
    /// The twelve saved lines, empty places kept.
    Q_PROPERTY(QStringList savedLines READ savedLines NOTIFY savedLinesChanged)
    /// The saved lines' menu: those not empty, in place order.
    Q_PROPERTY(QStringList savedChoices READ savedChoices NOTIFY savedLinesChanged)
    Q_PROPERTY(QStringList recentSmileys READ recentSmileys NOTIFY recentSmileysChanged)

public:
    explicit RoomScreen(RoomScreenContext context, QObject* parent = nullptr);
    ~RoomScreen() override;

    ChatEntriesModel* timeline() { return &m_timeline; }
    ChatEntriesModel* privateLines() { return &m_privateLines; }
    MembersModel* members() { return &m_membersModel; }
    Composer* composer() { return m_composer.get(); }
    const TimelineModel& timelineModel() const { return m_timeline; }
    const PrivateChats& chats() const { return m_chats; }
    ChatPictureCache* pictureCache() { return &m_pictures; }
    VoiceController* voice() { return m_voice.get(); }
    CameraViews* cameras() { return m_cameras.get(); }
    QString roomId() const;

    QVariantList tabs() const;
    QString selectedChat() const { return m_chats.selected().value_or(QString()); }
    QString selectedMember() const { return m_selectedMember; }
    bool locked() const;
    QString speakersText() const;
    QString presenceText() const;
    bool connecting() const;
    bool modern() const { return m_look.modern; }
    bool smileys() const { return m_look.smileys; }
    bool salesRoom() const { return m_sales; }
    QString welcomeText() const;
    QColor welcomeColour() const;
    QString greeting() const;
    QColor mentionTint() const;
    int backdropKind() const;
    QColor backdropFill() const;
    qreal backdropAngle() const;
    QVariantList backdropStops() const;
    QStringList savedLines() const;
    QStringList savedChoices() const;
    QStringList recentSmileys() const { return m_recent; }

    /// The known person with that id: the members list first, then those remembered.
    const MemberView* person(const QString& id) const;
    bool isIgnored(const QString& id) const { return m_ignored.contains(id); }
    /// The user's own id.
    Q_INVOKABLE bool isOwn(const QString& id) const { return isMe(id); }

    /// The line's delete button: asks the service, and removes the line once it agrees.
    Q_INVOKABLE void deleteLine(const QString& entryId);
    Q_INVOKABLE void openPrivateChat(const QString& memberId);
    /// Empty for Everyone.
    Q_INVOKABLE void selectChat(const QString& peerId);
    Q_INVOKABLE void closeChat(const QString& peerId);
    Q_INVOKABLE void toggleIgnore(const QString& memberId);
    Q_INVOKABLE void selectMember(const QString& memberId);
    /// "@name " for the composer.
    Q_INVOKABLE QString mentionOf(const QString& memberId) const;
    /// What a row's menu and the profile card show: name, avatarIndex, rank, status, isMe, guest,
    /// ignored, hasCamera, camera (a MemberCamera), cameraItem (the camera item's text), moderator
    /// (the user's own), since (the join time as text, or empty).
    Q_INVOKABLE QVariantMap memberCard(const QString& memberId) const;
    /// A smiley was picked: it goes to the front of the recent ones.
    Q_INVOKABLE void pickSmiley(const QString& smiley);
    /// The picker's tab when it opens: Recent (0) when there are recent smileys, else Smileys (1).
    Q_INVOKABLE int openingSmileyTab() const { return m_recent.isEmpty() ? 1 : 0; }
    /// The picker's groups after Recent: id, label, icon, smileys.
    Q_INVOKABLE QVariantList smileyGroups() const;
    /// The saved lines dialog's Save: each trimmed, twelve places.
    Q_INVOKABLE void saveLines(const QStringList& lines);
    /// A loaded chat picture was clicked: the window shows it full screen.
    Q_INVOKABLE void openPicture(const QString& imageId, const QString& author) {
        emit pictureOpened(imageId, author);
    }
    /// The user's own status from the row's menu.
    Q_INVOKABLE void setMyStatus(int status);

    /// The window stops showing the room: the room's colours leave the theme.
    void stop();

signals:
    void chatsChanged();
    void selectedMemberChanged();
    void statusLineChanged();
    void lookChanged();
    void savedLinesChanged();
    void recentSmileysChanged();
    void pictureOpened(const QString& imageId, const QString& author);

private:
    // LineDecor
    Author author(const QString& memberId) const override;
    bool mentionsMe(const TimelineEntry& entry) const override;
    bool deletable(const TimelineEntry& entry) const override;
    QString arrival(qint64 sentAt) const override;
    QColor bodyColour(const TimelineEntry& entry) const override;
    QString noticeMarkup(const TimelineEntry& entry) const override;
    QString announcementHeading(const TimelineEntry& entry) const override;

    QString meId() const;
    bool isMe(const QString& id) const;
    MemberCamera memberCamera(const QString& id) const;
    qint64 now() const;
    void play(Alert alert);
    void remember(const MemberView& person);
    void rebuildMembers();
    void updateRules();
    void updateLook();
    void updateComposer();
    void updatePlaceholder();
    void refreshDecor();
    void showSelectedChat();
    [[nodiscard]] AsyncResult<void> sendLine(const QString& text);
    void sendFailed(const AppError& error, bool privateLine);
    // They outlive the screen when the window goes mid-send, so they hold it weakly.
    [[nodiscard]] static AsyncResult<void> publicSent(AsyncResult<ChatMessage> sending,
                                                      QPointer<RoomScreen> screen);
    [[nodiscard]] static AsyncResult<void> privateSent(AsyncResult<PrivateMessage> sending,
                                                       QPointer<RoomScreen> screen);

    void onRoomMessage(const ChatMessage& message);
    void onRoomBroadcast(const Announcement& announcement);
    void onRoomJoined(const Participant& participant);
    void onRoomLeft(const QString& participantId, const std::optional<Participant>& listed);
    void onPrivateMessage(const PrivateMessage& message);

    RoomScreenContext m_context;
    TimelineModel m_timeline;
    PrivateLinesModel m_privateLines;
    PrivateChats m_chats;
    MembersModel m_membersModel;
    ChatPictureCache m_pictures;
    AlertPlayer m_alerts;
    std::unique_ptr<Composer> m_composer;
    // Made on first use after the user's name or the language changed.
    mutable std::unique_ptr<MentionMatcher> m_mention;
    mutable std::unique_ptr<ArrivalTimeFormat> m_times;

    QList<MemberView> m_members;
    QHash<QString, qsizetype> m_memberIndex;
    QHash<QString, MemberView> m_remembered;
    QSet<QString> m_ignored;
    QString m_selectedMember;
    std::optional<QString> m_shownChat;
    RoomLook m_look;
    QStringList m_recent;
    bool m_sales = false;
    bool m_stopped = false;
    Timer m_muteEnd;
    VoiceRoom m_voiceRoom;
    std::unique_ptr<VoiceController> m_voice;
    std::unique_ptr<CameraViews> m_cameras;
    bool m_rebuilding = false;
};

} // namespace tarnwick
