// SPDX-License-Identifier: MIT
#include "room/screen/RoomScreen.h"

#include "foundation/async/Owned.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/i18n/Translator.h"
#include "foundation/storage/LocalStorage.h"
#include "foundation/theme/Theme.h"
#include "foundation/timing/Clock.h"
#include "room/composer/ComposerText.h"
#include "room/composer/Smileys.h"
#include "room/hub/RoomHub.h"
#include "room/look/RoomPalette.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/records/Avatars.h"
#include "room/session/RoomApi.h"
#include "room/session/RoomSessionStore.h"
#include "room/timeline/ArrivalTime.h"
#include "room/timeline/Mention.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <algorithm>

namespace tarnwick {
namespace {

// Number of saved-line slots: twelvePlaces pads or cuts a list to this size, so 3 stored lines
// become 12 with 9 empty strings, and 14 lose their last 2.
constexpr qsizetype kSavedLines = 12;
// Mention tint when the look gives no usable selection colour; mentionTint applies kMentionShare
// as alpha, so the tint is drawn at 22 percent opacity.
const QColor kMentionDefault(0xf5, 0x9e, 0x0b);
constexpr double kMentionShare = 0.22;

// Builds a member view from a message sender so remember() can keep the name, avatar and rank;
// everything the identity does not carry is set to a neutral value: available, silent, no mic, no
// camera, no hand, no join time.
MemberView personOf(const RoomIdentity& identity) {
    return MemberView{
        .id = identity.id,
        .name = identity.name,
        .avatarIndex = avatarIndexForId(identity.id),
        .rank = displayRank(identity.mode, identity.rank, identity.isMasterGirl),
        .status = PresenceStatus::Available,
        .speaking = false,
        .hasMic = false,
        .handRaisedAt = std::nullopt,
        .hasCamera = false,
        .speakerMuted = false,
        .typing = false,
        .joinedAt = std::nullopt,
    };
}

// What a line's sender looks like in the chat; a change of any of it restyles the lines.
bool sameLook(const MemberView& a, const MemberView& b) {
    return a.name == b.name && a.rank == b.rank && a.avatarIndex == b.avatarIndex;
}

QStringList twelvePlaces(QStringList lines) {
    lines.resize(kSavedLines);
    return lines;
}

// An unparsable colour string gives an invalid QColor, and then the fallback is returned.
QColor colourOrDefault(const QString& colour, const QColor& fallback) {
    const QColor parsed(colour);
    return parsed.isValid() ? parsed : fallback;
}

} // namespace

// m_alerts gets a lambda holding the personal store by reference, so each alert reads the current
// personal settings rather than those at construction.
RoomScreen::RoomScreen(RoomScreenContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_timeline(m_context.clock)
    , m_privateLines()
    , m_chats(m_context.clock)
    , m_pictures(m_context.session, m_context.fetchPicture)
    , m_alerts([&personal = m_context.personal] { return personal.settings(); }, m_context.alertOutput)
    , m_sales(m_context.salesRoom) {
    // The composer sends through sendLine, which picks private or public by the chat selected at
    // send time; typing marks reach the hub only while the public chat is shown.
    m_composer = std::make_unique<Composer>(
        m_context.scheduler, m_context.clock, [this](const QString& text) { return sendLine(text); },
        [this](bool typing) {
            // Typing marks are for the public chat only.
            if (!m_chats.selected())
                m_context.hub.setTyping(typing);
        });
    // Both line lists ask this screen for authors, colours, times and notice markup through
    // LineDecor, so refreshDecor must run whenever any of those inputs changes.
    m_timeline.setDecor(this);
    m_privateLines.setDecor(this);
    // Recent smileys load only when storage exists; without it pickSmiley keeps them in memory
    // only.
    if (m_context.storage)
        m_recent = readRecentSmileys(m_context.storage->getItem(recentSmileysKey()));

    RoomHub& hub = m_context.hub;
    connect(&hub, &RoomHub::hubRoomMessage, this, &RoomScreen::onRoomMessage);
    connect(&hub, &RoomHub::hubRoomBroadcast, this, &RoomScreen::onRoomBroadcast);
    // The hub's bool argument is dropped; onRoomJoined needs only the participant.
    connect(&hub, &RoomHub::hubRoomJoined, this,
            [this](const Participant& participant, bool) { onRoomJoined(participant); });
    connect(&hub, &RoomHub::hubRoomLeft, this, &RoomScreen::onRoomLeft);
    connect(&hub, &RoomHub::hubPrivateMessage, this, &RoomScreen::onPrivateMessage);
    connect(&hub, &RoomHub::hubRoomSettingsChanged, this, [this](const RoomSettingsChangedEvent& event) {
        m_timeline.addNotice(TimelineEntry::Notice::Settings, event.changedBy.value_or(QString()));
    });
    connect(&hub, &RoomHub::hubChatCleared, this,
            [this](const ChatClearedEvent& event) { m_timeline.clear(event.by); });
    connect(&hub, &RoomHub::hubMessageDeleted, this,
            [this](const MessageDeletedEvent& event) { m_timeline.removeLine(event.messageId); });
    connect(&hub, &RoomHub::hubVoteFinished, this,
            [this](const FinishedVote& vote) { m_timeline.appendVoteResult(vote, m_context.translator); });
    connect(&hub, &RoomHub::hubParticipantMuted, this, [this](const ParticipantMutedEvent& event) {
        if (isMe(event.participantId))
            play(Alert::Muted);
    });
    // Only moderators hear someone else's raised hand; my own raise and non-staff viewers stay
    // silent.
    connect(&hub, &RoomHub::hubHandRaised, this, [this](const HandRaisedEvent& event) {
        const std::optional<SessionUser>& me = m_context.session.me();
        if (!isMe(event.participantId) && me && isModerator(me->displayRank()))
            play(Alert::HandRaised);
    });
    connect(&hub, &RoomHub::hubMicGranted, this, [this](const ParticipantEvent& event) {
        if (isMe(event.participantId))
            play(Alert::MicGranted);
    });
    connect(&hub, &RoomHub::hubMicRevoked, this, [this](const ParticipantEvent& event) {
        if (isMe(event.participantId))
            play(Alert::MicRevoked);
    });
    // Participant, typing and mute changes all funnel into rebuildMembers, which also refreshes
    // the composer and the status line.
    connect(&hub, &RoomHub::participantsChanged, this, &RoomScreen::rebuildMembers);
    connect(&hub, &RoomHub::typingChanged, this, &RoomScreen::rebuildMembers);
    connect(&hub, &RoomHub::mutesChanged, this, &RoomScreen::rebuildMembers);
    connect(&hub, &RoomHub::voiceSettingsChanged, this, &RoomScreen::statusLineChanged);
    connect(&hub, &RoomHub::lockStatusChanged, this, &RoomScreen::statusLineChanged);
    connect(&hub, &RoomHub::roomSettingsChanged, this, &RoomScreen::updateLook);
    connect(&hub, &RoomHub::statusChanged, this, [this] {
        updateComposer();
        emit statusLineChanged();
    });

    // A session change can change my id and name, so the cached mention matcher is dropped and
    // rebuilt lazily by mentionsMe; rules and decor are redone for the same reason.
    connect(&m_context.session, &RoomSessionStore::changed, this, [this] {
        m_mention.reset();
        rebuildMembers();
        updateRules();
        refreshDecor();
    });
    connect(&m_context.personal, &PersonalSettingsStore::changed, this, &RoomScreen::savedLinesChanged);
    // Both cached formatters are built for one language, so they are dropped here and rebuilt on
    // next use; every translated text is then refreshed.
    connect(&m_context.translator, &Translator::languageChanged, this, [this] {
        m_mention.reset();
        m_times.reset();
        rebuildMembers();
        refreshDecor();
        updateComposer();
        updatePlaceholder();
        emit statusLineChanged();
        emit lookChanged();
    });
    connect(&m_context.theme, &Theme::changed, this, [this] {
        refreshDecor();
        emit lookChanged();
    });
    // showSelectedChat runs first so the shown lines match the selection before the chat list is
    // announced.
    connect(&m_chats, &PrivateChats::changed, this, [this] {
        showSelectedChat();
        updatePlaceholder();
        emit chatsChanged();
    });

    // m_voiceRoom must follow the hub and session before VoiceController is built on it, and
    // m_voice must exist before CameraViews, whose context holds *m_voice.
    m_voiceRoom.follow(hub, m_context.session);
    m_voice = std::make_unique<VoiceController>(VoiceControllerContext{
        .room = m_voiceRoom,
        .session = m_context.session,
        .api = m_context.voiceApi,
        .personal = m_context.personal,
        .scheduler = m_context.scheduler,
        .clock = m_context.clock,
        .translator = m_context.translator,
        .toasts = m_context.toasts,
        .makeMedia = m_context.makeMedia,
    });
    connect(m_voice.get(), &VoiceController::speakingChanged, this, &RoomScreen::rebuildMembers);
    connect(m_voice.get(), &VoiceController::camerasChanged, this, &RoomScreen::rebuildMembers);
    // Camera signals go out through the hub, and the views ask this screen's ignore set, so
    // ignoring someone also affects their camera handling.
    m_cameras = std::make_unique<CameraViews>(CameraViewsContext{
        .voice = *m_voice,
        .personal = m_context.personal,
        .translator = m_context.translator,
        .toasts = m_context.toasts,
        .session = m_context.session,
        .send = [&hub](const QString& toId,
                       CameraAction action) { return hub.sendCameraSignal(toId, action); },
        .ignored = [this](const QString& id) { return m_ignored.contains(id); },
    });
    connect(&hub, &RoomHub::hubCameraViewSignal, m_cameras.get(), &CameraViews::receive);
    connect(m_cameras.get(), &CameraViews::changed, this, &RoomScreen::rebuildMembers);

    // Initial pass once every part exists; rebuildMembers and memberCamera check m_voice and
    // m_cameras for null, so they tolerate being reached before construction finishes.
    rebuildMembers();
    updateLook();
    updateRules();
    updateComposer();
    updatePlaceholder();
}

// stop marks itself done, so running it here after an earlier explicit stop does nothing more.
RoomScreen::~RoomScreen() {
    stop();
}

void RoomScreen::stop() {
    // std::exchange returns the old flag, so only the first call clears the room colours from the
    // shared theme and cancels the pending mute-end timer.
    if (std::exchange(m_stopped, true))
        return;
    m_context.theme.setRoomColours({});
    m_muteEnd.reset();
    // Voice ends with the room: the hub is about to go, and with it the connection's key.
    m_voiceRoom.setHubConnected(false);
}

// --- who is who ---

QString RoomScreen::meId() const {
    return m_context.session.meId();
}

// An empty own id never matches, so before the session knows me nobody counts as me.
bool RoomScreen::isMe(const QString& id) const {
    const QString mine = meId();
    return !mine.isEmpty() && equalIds(id, mine);
}

QString RoomScreen::roomId() const {
    return m_context.session.roomId();
}

qint64 RoomScreen::now() const {
    return m_context.clock.now().count();
}

// Current members come first, then people remembered from messages or departures, so names still
// resolve after someone leaves; returns null if neither knows the id. A pointer into m_members
// lasts only until the next rebuildMembers replaces the list.
const MemberView* RoomScreen::person(const QString& id) const {
    if (const auto it = m_memberIndex.constFind(id); it != m_memberIndex.cend())
        return &m_members.at(*it);
    if (const auto it = m_remembered.constFind(id); it != m_remembered.cend())
        return &*it;
    return nullptr;
}

// The stored view is always replaced, but lines are restyled only when the look of someone not
// currently listed is new or differs.
void RoomScreen::remember(const MemberView& someone) {
    auto it = m_remembered.find(someone.id);
    const bool changed = it == m_remembered.end() || !sameLook(*it, someone);
    m_remembered.insert(someone.id, someone);
    // Current members speak for themselves; only a change to someone gone shows in the lines.
    if (changed && !m_memberIndex.contains(someone.id))
        refreshDecor();
}

void RoomScreen::play(Alert alert) {
    const bool micOn = m_memberIndex.contains(meId()) && m_members.at(m_memberIndex.value(meId())).hasMic;
    m_alerts.play(alert, micOn);
}

// --- hub events ---

void RoomScreen::onRoomMessage(const ChatMessage& message) {
    // My own lines skip the ignore check, remembering and the mention alert, but are still
    // appended; an ignored sender's line is dropped before reaching the timeline.
    if (!isMe(message.sender.id)) {
        if (m_ignored.contains(message.sender.id))
            return;
        remember(personOf(message.sender));
        if (mentionsMe(textEntry(message, 0)))
            play(Alert::Mention);
    }
    m_timeline.appendLine(message);
}

// Broadcasts are not filtered by the ignore set; only my own skip the alert.
void RoomScreen::onRoomBroadcast(const Announcement& announcement) {
    if (!isMe(announcement.sender.id))
        play(Alert::Broadcast);
    m_timeline.appendAnnouncement(announcement);
}

void RoomScreen::onRoomJoined(const Participant& participant) {
    if (isMe(participant.id))
        return;
    m_timeline.addNotice(TimelineEntry::Notice::Joined, participant.name);
    play(Alert::Join);
}

// A listed participant is remembered so later lines and the notice use their details; otherwise
// any known view gives the name, and with neither the notice carries an empty name.
void RoomScreen::onRoomLeft(const QString& participantId, const std::optional<Participant>& listed) {
    if (isMe(participantId))
        return;
    QString name;
    if (listed) {
        remember(memberOf(*listed, {}));
        name = listed->name;
    } else if (const MemberView* known = person(participantId)) {
        name = known->name;
    }
    m_timeline.addNotice(TimelineEntry::Notice::Left, name);
    play(Alert::Leave);
}

void RoomScreen::onPrivateMessage(const PrivateMessage& message) {
    const ChatMessage& line = message.message;
    const bool mine = isMe(line.sender.id);
    // For my own copy the gate takes the sender id as it came in; PrivateChats decides whether the
    // line is dropped, added or otherwise received.
    const PrivateChats::Received received = m_chats.receive(
        message, PrivateChats::Gate{
                     .meId = mine ? line.sender.id : meId(),
                     .ignored = m_ignored,
                     .rejectPrivateMessages = m_context.personal.settings().rejectPrivateMessages,
                 });
    if (received == PrivateChats::Received::Dropped)
        return;
    if (!mine) {
        remember(personOf(line.sender));
        play(Alert::Mention);
    }
    // The peer is the recipient for my own lines and the sender otherwise; only newly added lines
    // of the chat now shown are appended here, and other chats show theirs when showSelectedChat
    // loads them.
    const QString peer = mine ? message.toId : line.sender.id;
    if (received == PrivateChats::Received::Added && m_shownChat == peer)
        m_privateLines.append(m_chats.chat(peer)->messages.constLast());
}

// --- members ---

void RoomScreen::rebuildMembers() {
    // The camera views prune as the people change and say so; the rows below read them after.
    if (m_rebuilding)
        return;
    // setMembers on the camera views can emit changed, which is connected back to this method; the
    // flag makes that re-entry return at once, and the rollback clears it on every exit.
    const QScopedValueRollback rebuilding(m_rebuilding, true);
    const std::optional<SessionUser>& me = m_context.session.me();
    const RoomHub& hub = m_context.hub;
    QList<MemberView> members;
    // Without a session user the member list becomes empty.
    if (me) {
        const QStringList typing = hub.typingIds();
        const MemberSources sources{
            .typing = QSet<QString>(typing.cbegin(), typing.cend()),
            .speaking = m_voice ? m_voice->snapshotSpeaking() : QSet<QString>(),
            .cameraOwners = m_voice ? m_voice->cameraOwnerIds() : QSet<QString>(),
        };
        members = buildMembers(hub.participants(), *me, m_context.session.speakerMuted(), sources);
    }
    // Compares ids and looks in order: a new order, name, rank or avatar counts as a change, while
    // a change only to speaking, typing or mic updates the rows without restyling the lines.
    const bool peopleChanged =
        members.size() != m_members.size() ||
        !std::ranges::equal(members, m_members, [](const MemberView& a, const MemberView& b) {
            return a.id == b.id && sameLook(a, b);
        });
    m_members = std::move(members);
    // The index maps each id to its position in m_members and is rebuilt whole because positions
    // shift.
    m_memberIndex.clear();
    for (qsizetype i = 0; i < m_members.size(); ++i)
        m_memberIndex.insert(m_members.at(i).id, i);
    if (m_cameras)
        m_cameras->setMembers(m_members);

    const qint64 at = now();
    // hands.value gives 0 for members not in the hand queue, which the row takes as no hand
    // number.
    const QHash<QString, int> hands = handQueue(m_members);
    QList<MemberRow> rows;
    rows.reserve(m_members.size());
    const Translator& tr = m_context.translator;
    for (const MemberView& member : orderedRows(m_members)) {
        const bool mine = isMe(member.id);
        const MemberCamera camera = m_cameras ? m_cameras->memberCamera(member.id) : MemberCamera::Off;
        rows.append(MemberRow{
            .member = member,
            .handNumber = hands.value(member.id),
            .muted = hub.muted(member.id, at),
            .ignored = m_ignored.contains(member.id),
            .isMe = mine,
            .camera = camera,
            .cameraTitle = member.hasCamera ? tr.translate(cameraButtonKey(camera, mine)) : QString(),
            .cameraItem = tr.translate(cameraItemKey(camera)),
        });
    }
    m_membersModel.update(rows);

    // A mute that runs out changes the rows and the chat bar when it does.
    std::optional<qint64> nextEnd;
    // Picks the nearest future mute end, skipping open-ended and past ones; with now at 1000 and
    // ends at 1500 and 3000 the timer fires in 501 ms, 1 ms after the first end so muted() reports
    // it over, and that rebuild arms for 3000.
    for (const std::optional<qint64>& until : hub.mutes()) {
        if (until && *until > at && (!nextEnd || *until < *nextEnd))
            nextEnd = until;
    }
    if (nextEnd)
        m_muteEnd.start(m_context.scheduler, std::chrono::milliseconds(*nextEnd - at + 1),
                        [this] { rebuildMembers(); });
    else
        m_muteEnd.reset();

    // Only a people change restyles lines and renames tabs, since tabs and lines take names from
    // the member list.
    if (peopleChanged) {
        refreshDecor();
        // Tabs name their peer as the list does now.
        if (!m_chats.chats().isEmpty())
            emit chatsChanged();
    }
    // My own mute or the member count may have changed, so the chat bar and status line are
    // refreshed on every rebuild.
    updateComposer();
    emit statusLineChanged();
}

bool RoomScreen::locked() const {
    return m_context.hub.isLocked();
}

// With a speaker cap the text shows count of max, for example 3 of 5; without voice settings or a
// cap it shows the count alone.
QString RoomScreen::speakersText() const {
    const int count = speakerCount(m_members);
    const std::optional<VoiceSettings>& voice = m_context.hub.voiceSettings();
    if (voice && voice->maxSpeakers)
        return m_context.translator.translate(
            u"room.speakersOf",
            {{QStringLiteral("count"), count}, {QStringLiteral("max"), *voice->maxSpeakers}});
    return m_context.translator.translate(u"room.speakers", {{QStringLiteral("count"), count}});
}

bool RoomScreen::connecting() const {
    const RoomHub::Status status = m_context.hub.status();
    return status == RoomHub::Status::Connecting || status == RoomHub::Status::Reconnecting;
}

// Any status other than the two connecting states shows the member count.
QString RoomScreen::presenceText() const {
    switch (m_context.hub.status()) {
    case RoomHub::Status::Connecting:
        return m_context.translator.translate(u"room.connecting");
    case RoomHub::Status::Reconnecting:
        return m_context.translator.translate(u"room.reconnecting");
    default:
        return m_context.translator.translate(
            u"room.online", {{QStringLiteral("count"), static_cast<int>(m_members.size())}});
    }
}

void RoomScreen::selectMember(const QString& memberId) {
    // Emits only when the id really changed.
    if (std::exchange(m_selectedMember, memberId) != memberId)
        emit selectedMemberChanged();
}

// Gives the at-sign, the name and a trailing space, ready to insert; unknown ids give an empty
// string.
QString RoomScreen::mentionOf(const QString& memberId) const {
    const MemberView* someone = person(memberId);
    return someone ? QLatin1Char('@') + someone->name + QLatin1Char(' ') : QString();
}

QVariantMap RoomScreen::memberCard(const QString& memberId) const {
    const MemberView* someone = person(memberId);
    if (!someone)
        return {};
    const std::optional<SessionUser>& me = m_context.session.me();
    QString since;
    // The join time is formatted in the interface language to the minute; without one, since stays
    // empty.
    if (someone->joinedAt) {
        const ArrivalTimeFormat format(m_context.translator.language(), {},
                                       ArrivalTimeFormat::Fields::Minutes);
        since = format.format(*someone->joinedAt);
    }
    return {
        {QStringLiteral("memberId"), someone->id},
        {QStringLiteral("name"), someone->name},
        {QStringLiteral("avatarIndex"), someone->avatarIndex},
        {QStringLiteral("rank"), static_cast<int>(someone->rank)},
        {QStringLiteral("status"), static_cast<int>(someone->status)},
        {QStringLiteral("isMe"), isMe(someone->id)},
        {QStringLiteral("guest"), someone->rank == DisplayRank::Guest},
        {QStringLiteral("ignored"), m_ignored.contains(someone->id)},
        {QStringLiteral("hasCamera"), someone->hasCamera},
        {QStringLiteral("camera"), static_cast<int>(memberCamera(someone->id))},
        {QStringLiteral("cameraItem"),
         m_context.translator.translate(cameraItemKey(memberCamera(someone->id)))},
        {QStringLiteral("moderator"), me && isModerator(me->displayRank())},
        {QStringLiteral("since"), since},
    };
}

// Empty ids and my own id are ignored; QSet::remove reports whether the id was there, so the same
// call ignores or unignores. Ignoring also tells the camera views, then the rules and rows are
// redone so lines and the list follow the set.
void RoomScreen::toggleIgnore(const QString& memberId) {
    if (memberId.isEmpty() || isMe(memberId))
        return;
    const MemberView* someone = person(memberId);
    const QVariantMap name{{QStringLiteral("name"), someone ? someone->name : memberId}};
    if (m_ignored.remove(memberId)) {
        m_context.toasts.info(m_context.translator.translate(u"social.unignored", name));
    } else {
        m_ignored.insert(memberId);
        m_context.toasts.info(m_context.translator.translate(u"social.ignored", name));
        m_cameras->ignore(memberId);
    }
    updateRules();
    rebuildMembers();
}

MemberCamera RoomScreen::memberCamera(const QString& id) const {
    return m_cameras ? m_cameras->memberCamera(id) : MemberCamera::Off;
}

// The int comes from the interface; values outside the presence status list are ignored.
void RoomScreen::setMyStatus(int status) {
    if (status >= 0 && status < static_cast<int>(kPresenceStatuses.size()))
        m_context.session.setStatus(static_cast<PresenceStatus>(status));
}

// --- the chats ---

void RoomScreen::updateRules() {
    // Called whenever my name, join time, ignore set or the look's entry-notice choice changes, so
    // the timeline filters by current rules.
    m_timeline.setRules(ShownRules{
        .myName = m_context.session.meName(),
        .joinedAt = m_context.session.joinedAt(),
        .ignored = m_ignored,
        .entryNotices = m_look.entryNotices,
    });
}

// Tabs prefer the current member name and fall back to the name stored when the chat opened.
QVariantList RoomScreen::tabs() const {
    QVariantList tabs;
    for (const PrivateChat& chat : m_chats.chats()) {
        const MemberView* peer = person(chat.peerId);
        tabs.append(QVariantMap{
            {QStringLiteral("peerId"), chat.peerId},
            {QStringLiteral("name"), peer ? peer->name : chat.peerName},
            {QStringLiteral("unread"), chat.unread},
        });
    }
    return tabs;
}

void RoomScreen::openPrivateChat(const QString& memberId) {
    if (memberId.isEmpty() || isMe(memberId))
        return;
    const MemberView* peer = person(memberId);
    // An unknown peer's chat is opened under the raw id as its name.
    m_chats.open(memberId, peer ? peer->name : memberId);
}

void RoomScreen::selectChat(const QString& peerId) {
    // An empty id selects the public chat.
    m_chats.select(peerId.isEmpty() ? std::nullopt : std::optional(peerId));
}

void RoomScreen::closeChat(const QString& peerId) {
    m_chats.close(peerId);
}

// m_shownChat records which chat m_privateLines holds, so lines are swapped only when the
// selection really differs.
void RoomScreen::showSelectedChat() {
    const std::optional<QString> selected = m_chats.selected();
    if (selected == m_shownChat)
        return;
    m_shownChat = selected;
    const PrivateChat* chat = selected ? m_chats.chat(*selected) : nullptr;
    m_privateLines.show(chat ? chat->messages : QList<TimelineEntry>());
}

// Only entries in the public timeline that pass deletable are sent; the line is removed only after
// the server agrees, and a cancelled request shows no toast.
void RoomScreen::deleteLine(const QString& entryId) {
    const QList<TimelineEntry>& entries = m_timeline.timeline().entries();
    const auto entry = std::ranges::find(entries, entryId, &TimelineEntry::id);
    if (entry == entries.cend() || !deletable(*entry))
        return;
    const QString roomId = m_context.session.roomId();
    startOwned(
        this, m_context.api.deleteLine(roomId, m_context.session.sessionToken().value_or(QString()), entryId),
        [this, entryId](const Result<void>& deleted) {
            if (deleted) {
                m_timeline.removeLine(entryId);
            } else if (deleted.error().kind != ErrorKind::Canceled) {
                m_context.toasts.error(m_context.translator.translate(u"room.deleteMessageFailed"),
                                       deleted.error().message);
            }
        });
}

// --- the chat bar ---

AsyncResult<void> RoomScreen::sendLine(const QString& text) {
    // The style comes from personal settings, with the size passed through sendSize; the send goes
    // private if a chat is selected at call time.
    const TextStyle& own = m_context.personal.settings().textStyle;
    const ChatTextStyle style{.bold = own.bold, .color = own.color, .size = sendSize(own.size)};
    if (const std::optional<QString> peer = m_chats.selected())
        return privateSent(m_context.hub.sendPrivate(*peer, text, style), this);
    return publicSent(m_context.hub.sendMessage(text, style), this);
}

// Cancelled sends end without a toast; other failures name which kind of line failed.
void RoomScreen::sendFailed(const AppError& error, bool privateLine) {
    if (error.kind == ErrorKind::Canceled)
        return;
    m_context.toasts.error(
        m_context.translator.translate(privateLine ? u"social.privateNotSent" : u"room.messageNotSent"),
        error.message);
}

// Both senders are static coroutines holding a QPointer, which becomes null if the screen is
// destroyed while the reply is awaited, so no member runs on a gone screen.
AsyncResult<void> RoomScreen::publicSent(AsyncResult<ChatMessage> sending, QPointer<RoomScreen> screen) {
    // The line shows when its RoomMessage comes; the reply is not needed.
    const Result<ChatMessage> reply = co_await std::move(sending);
    if (reply)
        co_return Result<void>();
    if (screen)
        screen->sendFailed(reply.error(), false);
    co_return std::unexpected(reply.error());
}

// A successful reply is fed to onPrivateMessage, where isMe makes the recipient the peer, so my
// line enters the chat from the reply.
AsyncResult<void> RoomScreen::privateSent(AsyncResult<PrivateMessage> sending, QPointer<RoomScreen> screen) {
    const Result<PrivateMessage> reply = co_await std::move(sending);
    if (!reply) {
        if (screen)
            screen->sendFailed(reply.error(), true);
        co_return std::unexpected(reply.error());
    }
    if (screen)
        screen->onPrivateMessage(*reply);
    co_return Result<void>();
}

void RoomScreen::updateComposer() {
    const bool muted = m_context.hub.muted(meId(), now());
    const bool connected = m_context.hub.status() == RoomHub::Status::Connected;
    m_composer->setDisabled(!connected || muted,
                            muted ? std::optional(m_context.translator.translate(u"room.youAreMuted"))
                                  : std::nullopt);
}

// The private placeholder names the peer by current member name, else the chat's stored name, else
// the raw id.
void RoomScreen::updatePlaceholder() {
    std::optional<QString> given;
    if (const std::optional<QString> peer = m_chats.selected()) {
        const MemberView* someone = person(*peer);
        const PrivateChat* chat = m_chats.chat(*peer);
        const QString name = someone ? someone->name : chat ? chat->peerName : *peer;
        given = m_context.translator.translate(u"social.privateChat") + QStringLiteral(": ") + name;
    }
    m_composer->setPlaceholders(given, m_context.translator.translate(u"composer.placeholder"));
}

// The editor always sees twelve slots, empty ones included; savedChoices drops the empty ones for
// picking.
QStringList RoomScreen::savedLines() const {
    return twelvePlaces(m_context.personal.settings().savedMessages);
}

QStringList RoomScreen::savedChoices() const {
    QStringList choices = m_context.personal.settings().savedMessages;
    choices.removeIf([](const QString& line) { return line.isEmpty(); });
    return choices;
}

// Each line is trimmed and cut to kComposerMaxLength, and the list is padded or cut to twelve
// before it is stored.
void RoomScreen::saveLines(const QStringList& lines) {
    QStringList trimmed = twelvePlaces(lines);
    for (QString& line : trimmed)
        line = line.trimmed().left(kComposerMaxLength);
    m_context.personal.update(PersonalSettingsPatch{.savedMessages = trimmed});
}

// The new list is saved and emitted even if storage is missing or the write fails; the ignored
// result only loses the order on the next start.
void RoomScreen::pickSmiley(const QString& smiley) {
    m_recent = withRecentSmiley(m_recent, smiley);
    // A full or broken storage only costs the list its next start.
    if (m_context.storage)
        (void)m_context.storage->setItem(recentSmileysKey(), writeRecentSmileys(m_recent));
    emit recentSmileysChanged();
}

QVariantList RoomScreen::smileyGroups() const {
    QVariantList groups;
    for (const SmileyGroup& group : tarnwick::smileyGroups()) {
        groups.append(QVariantMap{
            {QStringLiteral("id"), group.id},
            {QStringLiteral("label"), m_context.translator.translate(group.labelKey)},
            {QStringLiteral("icon"), group.icon},
            {QStringLiteral("smileys"), group.smileys},
        });
    }
    return groups;
}

// --- the look ---

void RoomScreen::updateLook() {
    // Colours are pushed on every call, even for an unchanged look, but never after stop, so a
    // late settings signal cannot restore colours that stop cleared.
    const RoomSettings* settings = m_context.hub.roomSettings();
    const RoomLook look = RoomLook::from(settings ? std::optional(*settings) : std::nullopt);
    const bool changed = look != m_look;
    m_look = look;
    if (!m_stopped)
        m_context.theme.setRoomColours(roomPalette(m_look));
    if (!changed)
        return;
    updateRules();
    refreshDecor();
    emit lookChanged();
}

// A custom welcome wins; otherwise the sales room gets its own translated text.
QString RoomScreen::welcomeText() const {
    const QString text =
        m_look.welcome ? *m_look.welcome
                       : m_context.translator.translate(m_sales ? u"room.salesWelcome" : u"room.welcome");
    // Each line right to left, whatever script it starts with.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A right-to-left mark, U+200F, goes before each line, not only the first.
    for (QString& line : lines)
        line.prepend(QChar(0x200F));
    return lines.join(QLatin1Char('\n'));
}

QColor RoomScreen::welcomeColour() const {
    const Theme& theme = m_context.theme;
    // Without a room text colour the theme foreground is used; an adapted colour that does not
    // parse falls back to it as well.
    if (!m_look.text)
        return theme.foreground();
    return colourOrDefault(adaptedColour(*m_look.text, theme.isDark(), theme.foreground()),
                           theme.foreground());
}

QString RoomScreen::greeting() const {
    return QChar(0x200F) + m_context.translator.translate(
                               u"room.greeting", {{QStringLiteral("name"), m_context.session.meName()}});
}

// The look's selection colour replaces the default only if toColour can read it; either way the
// alpha is set to kMentionShare.
QColor RoomScreen::mentionTint() const {
    QColor tint = kMentionDefault;
    if (m_look.selection) {
        if (const std::optional<QColor> chosen = toColour(*m_look.selection))
            tint = *chosen;
    }
    tint.setAlphaF(static_cast<float>(kMentionShare));
    return tint;
}

// Each backdrop getter recomputes chatBackdrop from the look and theme; nothing is cached between
// them.
int RoomScreen::backdropKind() const {
    return static_cast<int>(
        chatBackdrop(m_look, m_context.theme.isDark(), m_context.theme.background()).kind);
}

QColor RoomScreen::backdropFill() const {
    return chatBackdrop(m_look, m_context.theme.isDark(), m_context.theme.background()).fill;
}

qreal RoomScreen::backdropAngle() const {
    return chatBackdrop(m_look, m_context.theme.isDark(), m_context.theme.background()).angle;
}

QVariantList RoomScreen::backdropStops() const {
    QVariantList stops;
    for (const auto& [position, colour] :
         chatBackdrop(m_look, m_context.theme.isDark(), m_context.theme.background()).stops)
        stops.append(QVariantMap{{QStringLiteral("position"), position}, {QStringLiteral("color"), colour}});
    return stops;
}

// --- what the lines show ---

void RoomScreen::refreshDecor() {
    m_timeline.refreshDecor();
    m_privateLines.refreshDecor();
}

// Unknown authors get a dash, avatar 0, no rank and theme colours; a rank with its own colour uses
// it for both the bar and the name.
LineDecor::Author RoomScreen::author(const QString& memberId) const {
    const Theme& theme = m_context.theme;
    const MemberView* someone = person(memberId);
    if (!someone)
        return Author{.name = QStringLiteral("—"),
                      .avatarIndex = 0,
                      .rank = std::nullopt,
                      .barColour = theme.roomBorder(),
                      .nameColour = theme.foreground(),
                      .boldName = false};
    const std::optional<QColor> rankColour = nameColour(someone->rank, theme);
    return Author{.name = someone->name,
                  .avatarIndex = someone->avatarIndex,
                  .rank = someone->rank,
                  .barColour = rankColour.value_or(theme.roomBorder()),
                  .nameColour = rankColour.value_or(theme.foreground()),
                  .boldName = nameWeight(someone->rank) == NameWeight::Bold};
}

// The matcher is built on first use from my name and language and kept until a session or language
// change resets it.
bool RoomScreen::mentionsMe(const TimelineEntry& entry) const {
    if (!m_mention) {
        const QByteArray language = languageCode(m_context.translator.language()).toLatin1();
        m_mention = std::make_unique<MentionMatcher>(m_context.session.meName(), language.constData());
    }
    return m_mention->mentions(entry.text);
}

// Without a session user nothing is deletable; a sender no longer known gives canDelete no rank.
bool RoomScreen::deletable(const TimelineEntry& entry) const {
    const std::optional<SessionUser>& me = m_context.session.me();
    if (!me)
        return false;
    const MemberView* sender = person(entry.memberId);
    return canDelete(entry, DeleteRights{.meId = me->id, .myMode = me->mode, .myRank = me->displayRank()},
                     sender ? std::optional(sender->rank) : std::nullopt, false);
}

// The formatter is built once per language and cached until a language change resets it.
QString RoomScreen::arrival(qint64 sentAt) const {
    if (!m_times)
        m_times = std::make_unique<ArrivalTimeFormat>(m_context.translator.language());
    return m_times->format(sentAt);
}

// The line's own colour wins, then the room text colour, then the theme foreground; a colour that
// does not parse after adaptedColour also falls back to the foreground.
QColor RoomScreen::bodyColour(const TimelineEntry& entry) const {
    const Theme& theme = m_context.theme;
    const QString colour = entry.style.color.isEmpty() ? m_look.text.value_or(QString()) : entry.style.color;
    if (colour.isEmpty())
        return theme.foreground();
    return colourOrDefault(adaptedColour(colour, theme.isDark(), theme.foreground()), theme.foreground());
}

QString RoomScreen::noticeMarkup(const TimelineEntry& entry) const {
    const Translator& tr = m_context.translator;
    const Theme& theme = m_context.theme;
    // The name is HTML-escaped before being wrapped in bold tags, so markup in a name shows as
    // text.
    const QString name = QStringLiteral("<b>%1</b>").arg(entry.memberName.toHtmlEscaped());
    QString markup;
    switch (entry.notice) {
    case TimelineEntry::Notice::Joined:
    case TimelineEntry::Notice::Left: {
        const bool joined = entry.notice == TimelineEntry::Notice::Joined;
        // Right to left, whatever the name's own script.
        markup = QChar(0x200F) +
                 QStringLiteral("%1 <font color=\"%2\">%3</font>")
                     .arg(name, (joined ? theme.joinedText() : theme.leftText()).name(),
                          tr.translate(joined ? u"room.joinedRoom" : u"room.leftRoom").toHtmlEscaped());
        break;
    }
    case TimelineEntry::Notice::Cleared:
        markup = name + QLatin1Char(' ') + tr.translate(u"room.chatCleared").toHtmlEscaped();
        break;
    case TimelineEntry::Notice::Settings:
        if (entry.memberName.isEmpty()) {
            markup = tr.translate(u"room.settingsUpdated").toHtmlEscaped();
        } else {
            // The name goes in after escaping, so its own characters stay text.
            const QString marker = QStringLiteral("\u0001");
            markup = tr.translate(u"room.settingsUpdatedBy", {{QStringLiteral("name"), marker}})
                         .toHtmlEscaped()
                         .replace(marker, name);
        }
        break;
    }
    // Joined and Left already start with a right-to-left mark; Cleared and Settings get a
    // right-to-left mark for Arabic and a left-to-right mark for any other language.
    if (entry.notice == TimelineEntry::Notice::Cleared || entry.notice == TimelineEntry::Notice::Settings) {
        // The sentence runs in the interface's direction, not the name's.
        markup.prepend(tr.language() == Language::Ar ? QChar(0x200F) : QChar(0x200E));
    }
    return markup;
}

// Admins-only announcements use a separate heading from public ones.
QString RoomScreen::announcementHeading(const TimelineEntry& entry) const {
    return m_context.translator.translate(entry.adminsOnly ? u"room.adminsMessageFrom"
                                                           : u"room.publicMessageFrom",
                                          {{QStringLiteral("name"), entry.senderName}});
}

} // namespace tarnwick
