// SPDX-License-Identifier: MIT
#include "room/camera/CameraViews.h"

#include "foundation/async/Owned.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/i18n/Translator.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/session/RoomSessionStore.h"
#include "room/voice/VoiceController.h"

#include <QPointer>
#include <algorithm>

namespace tarnwick {
namespace {

// The policy menu lists these in this order, and setPolicyValue accepts only 0 up to the table's
// size.
constexpr std::array<std::pair<CameraPolicy, QStringView>, 3> kPolicyLabels{{
    {CameraPolicy::Ask, u"social.askMe"},
    {CameraPolicy::AcceptAll, u"social.acceptAll"},
    {CameraPolicy::RejectAll, u"social.rejectAll"},
}};

// The argument map for a translation's {name} placeholder.
QVariantMap named(const QString& name) {
    return {{QStringLiteral("name"), name}};
}

} // namespace

// ---- NameMap

bool NameMap::contains(const QString& id) const {
    // Entries are kept in arrival order, so each lookup is a linear scan.
    return std::ranges::any_of(m_entries, [&id](const auto& entry) { return entry.first == id; });
}

QString NameMap::value(const QString& id) const {
    const auto it = std::ranges::find(m_entries, id, &std::pair<QString, QString>::first);
    return it == m_entries.cend() ? QString() : it->second;
}

// A rename keeps its position, so list rows and strip tiles do not move.
void NameMap::insert(const QString& id, const QString& name) {
    const auto it = std::ranges::find(m_entries, id, &std::pair<QString, QString>::first);
    if (it != m_entries.end())
        it->second = name;
    else
        m_entries.append({id, name});
}

// True only when the id was present; receive relies on this to accept just the answers to a
// request the user made.
bool NameMap::remove(const QString& id) {
    return m_entries.removeIf([&id](const auto& entry) { return entry.first == id; }) > 0;
}

bool NameMap::retain(const std::function<bool(const QString&)>& keep) {
    return m_entries.removeIf([&keep](const auto& entry) { return !keep(entry.first); }) > 0;
}

QStringList NameMap::ids() const {
    QStringList ids;
    ids.reserve(m_entries.size());
    for (const auto& [id, name] : m_entries)
        ids.append(id);
    return ids;
}

QSet<QString> NameMap::idSet() const {
    QSet<QString> ids;
    for (const auto& [id, name] : m_entries)
        ids.insert(id);
    return ids;
}

// ---- CameraViews

CameraViews::CameraViews(CameraViewsContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context)) {
    // Both voice signals go to onVoice, which compares with the cached state, so a repeated notice
    // only costs a refresh.
    connect(&m_context.voice, &VoiceController::changed, this, &CameraViews::onVoice);
    connect(&m_context.voice, &VoiceController::camerasChanged, this, &CameraViews::onVoice);
    connect(&m_context.personal, &PersonalSettingsStore::changed, this, &CameraViews::policyChanged);
    // Labels are translated when read, so a language change re-emits the signals that make QML
    // read them again.
    connect(&m_context.translator, &Translator::languageChanged, this, [this] {
        emit policyChanged();
        emit changed();
    });
    // Takes the current camera and owners before any signal arrives.
    onVoice();
}

CameraViews::~CameraViews() {
    // The questions would otherwise outlive what answers them.
    for (const QString& id : m_requests.ids())
        m_context.toasts.dismiss(toastId(id));
}

bool CameraViews::isMe(const QString& id) const {
    // An empty id never counts as the user.
    return !id.isEmpty() && id == m_context.session.meId();
}

QString CameraViews::tr(QStringView key) const {
    return m_context.translator.translate(key);
}

QString CameraViews::nameOf(const QString& id) const {
    const auto it = m_members.constFind(id);
    // A member not in the table shows under its id.
    return it != m_members.cend() ? it->name : id;
}

MemberCamera CameraViews::memberCamera(const QString& id) const {
    // Owners are checked first, so a camera that went off reads Off even while the member is still
    // in a map.
    if (!m_owners.contains(id))
        return MemberCamera::Off;
    if (m_watching.contains(id))
        return MemberCamera::Watching;
    if (m_pending.contains(id))
        return MemberCamera::Pending;
    return MemberCamera::Available;
}

// ---- what comes in

void CameraViews::receive(const CameraViewSignalEvent& event) {
    // Signals for another room, or without a sender, are dropped.
    if (event.roomId != m_context.session.roomId() || event.fromId.isEmpty())
        return;
    const QString& from = event.fromId;
    const QString& name = event.fromName;
    switch (event.action) {
    case CameraAction::Request: {
        // A current viewer asking again is accepted at once, without a new question.
        if (m_viewers.contains(from)) {
            send(from, CameraAction::Accept);
            break;
        }
        const CameraPolicy policy = m_context.personal.settings().cameraPolicy;
        const bool cameraOn = m_context.voice.camera() == VoiceController::CameraState::On;
        // Rejects when the user's camera is off, the sender is ignored, or the policy is
        // RejectAll; dropRequest also takes away any question still on screen for that member.
        if (!cameraOn || (m_context.ignored && m_context.ignored(from)) ||
            policy == CameraPolicy::RejectAll) {
            dropRequest(from);
            send(from, CameraAction::Reject);
        } else if (policy == CameraPolicy::AcceptAll) {
            m_viewers.insert(from, name);
            send(from, CameraAction::Accept);
        } else {
            m_requests.insert(from, name);
            // The toast choices may outlive this object, so each one holds a QPointer and does
            // nothing once it is gone.
            QPointer<CameraViews> self(this);
            m_context.toasts.ask(toastId(from),
                                 m_context.translator.translate(u"social.cameraAsk", named(name)),
                                 ToastChoice{tr(u"social.accept"),
                                             [self, from] {
                                                 if (self)
                                                     self->accept(from);
                                             }},
                                 ToastChoice{tr(u"social.reject"), [self, from] {
                                                 if (self)
                                                     self->reject(from);
                                             }});
        }
        break;
    }
    case CameraAction::Stop:
        // The member stopped watching or withdrew the request.
        m_viewers.remove(from);
        dropRequest(from);
        break;
    case CameraAction::Accept:
        // An Accept counts only while the request is pending, so a late answer after stopWatching
        // is ignored.
        if (m_pending.remove(from))
            m_watching.insert(from, name);
        break;
    case CameraAction::Reject:
    case CameraAction::Kick:
        // Either way the watching ends and the user is told by whom.
        m_pending.remove(from);
        m_watching.remove(from);
        m_context.toasts.info(m_context.translator.translate(
            event.action == CameraAction::Reject ? u"social.cameraRejected" : u"social.cameraKicked",
            named(name)));
        break;
    }
    // Runs after every action; refresh itself sends nothing when the maps did not change.
    refresh();
}

void CameraViews::setMembers(const QList<MemberView>& members) {
    m_members.clear();
    QSet<QString> online;
    for (const MemberView& member : members) {
        m_members.insert(member.id, member);
        online.insert(member.id);
    }
    // Only a change in who is present prunes; renames and rank changes just refresh the lists.
    if (online != m_online) {
        m_online = std::move(online);
        prune();
    }
    refresh();
}

void CameraViews::onVoice() {
    const bool on = m_context.voice.camera() == VoiceController::CameraState::On;
    QSet<QString> owners = m_context.voice.cameraOwnerIds();
    const bool turned = on != m_cameraOn;
    // Prunes only when the camera was switched or the owner set changed. cameraOnChanged comes
    // after refresh, so the panel shows lists already pruned.
    if (turned || owners != m_owners) {
        m_cameraOn = on;
        m_owners = std::move(owners);
        prune();
    }
    refresh();
    if (turned)
        emit cameraOnChanged();
}

// Returns whether anything was removed.
bool CameraViews::prune() {
    // Who may watch needs the camera on and the member here; what is watched needs its camera on.
    bool pruned = false;
    // ids() is a copy, so dropRequest may edit m_requests during the loop.
    for (const QString& id : m_requests.ids()) {
        if (!m_cameraOn || !m_online.contains(id)) {
            dropRequest(id);
            pruned = true;
        }
    }
    pruned |= m_viewers.retain([this](const QString& id) { return m_cameraOn && m_online.contains(id); });
    // Watching or asking needs only the member's camera on; a member who left is gone from the
    // owners that voice reports.
    const auto cameraOn = [this](const QString& id) {
        return m_owners.contains(id);
    };
    pruned |= m_watching.retain(cameraOn);
    pruned |= m_pending.retain(cameraOn);
    return pruned;
}

// The question goes with the request, so the user is never asked about a request no longer held.
void CameraViews::dropRequest(const QString& id) {
    m_requests.remove(id);
    m_context.toasts.dismiss(toastId(id));
}

// ---- what the user does

void CameraViews::watch(const QString& memberId) {
    // Only a camera that is on and neither pending nor watched, and never the user's own.
    if (isMe(memberId) || memberCamera(memberId) != MemberCamera::Available)
        return;
    m_pending.insert(memberId, nameOf(memberId));
    refresh();
    // Shown as pending at once; only a failed send undoes it.
    startOwned(this, m_context.send(memberId, CameraAction::Request),
               [this, memberId](const Result<void>& sent) {
                   if (sent)
                       return;
                   // From the maps as they are now: an answer may have come meanwhile.
                   m_pending.remove(memberId);
                   m_watching.remove(memberId);
                   refresh();
                   // A canceled send is undone silently; other failures are shown.
                   if (sent.error().kind != ErrorKind::Canceled)
                       m_context.toasts.error(tr(u"social.cameraRequestFailed"), sent.error().message);
               });
}

void CameraViews::stopWatching(const QString& memberId) {
    // Cleared here before telling the member, whether or not the Stop arrives.
    m_pending.remove(memberId);
    m_watching.remove(memberId);
    refresh();
    send(memberId, CameraAction::Stop);
}

void CameraViews::toggleWatching(const QString& memberId) {
    switch (memberCamera(memberId)) {
    case MemberCamera::Available:
        watch(memberId);
        break;
    case MemberCamera::Pending:
    case MemberCamera::Watching:
        stopWatching(memberId);
        break;
    case MemberCamera::Off:
        break;
    }
}

void CameraViews::answer(const QString& memberId, bool accepting) {
    // The question goes away even when the request was already pruned; only a request still held
    // is answered. The name is read before the entry is removed.
    m_context.toasts.dismiss(toastId(memberId));
    if (!m_requests.contains(memberId))
        return;
    const QString name = m_requests.value(memberId);
    m_requests.remove(memberId);
    if (accepting)
        m_viewers.insert(memberId, name);
    refresh();
    send(memberId, accepting ? CameraAction::Accept : CameraAction::Reject);
}

void CameraViews::kick(const QString& memberId) {
    m_viewers.remove(memberId);
    dropRequest(memberId);
    refresh();
    send(memberId, CameraAction::Kick);
}

void CameraViews::ignore(const QString& memberId) {
    // Each call sends its own signal: Kick to a viewer, Reject to a requester.
    if (m_viewers.contains(memberId))
        kick(memberId);
    if (m_requests.contains(memberId))
        reject(memberId);
}

void CameraViews::send(const QString& toId, CameraAction action) {
    // Without a send function nothing goes out; the result is not looked at, so a failed Accept or
    // Kick is not shown.
    if (m_context.send)
        startOwned(this, m_context.send(toId, action));
}

void CameraViews::toggleEnlarged(const QString& memberId) {
    // Clicking the large tile makes it small; clicking any other makes it the large one.
    m_enlarged = m_enlarged == memberId ? QString() : memberId;
    emit enlargedChanged();
    refresh();
}

// ---- what is shown

void CameraViews::refresh() {
    // Rows follow the map order; the rank comes from the member table, Guest for anyone not in it.
    const auto people = [this](const NameMap& names) {
        QList<CameraPerson> list;
        for (const QString& id : names.ids()) {
            const auto member = m_members.constFind(id);
            list.append(CameraPerson{.id = id,
                                     .name = names.value(id),
                                     .rank = member != m_members.cend() ? member->rank : DisplayRank::Guest,
                                     .large = false});
        }
        return list;
    };
    m_requestsModel.update(people(m_requests));
    m_viewersModel.update(people(m_viewers));

    // A tile appears only once the connection actually receives that member's video, and never for
    // the user.
    const QSet<QString> received = m_context.voice.cameraParticipantIds();
    NameMap shown;
    for (const QString& id : m_watching.ids()) {
        if (!isMe(id) && received.contains(id))
            shown.insert(id, m_watching.value(id));
    }
    // A large tile whose video stopped is cleared, so the remaining tiles all go back to the sharp
    // picture.
    if (!m_enlarged.isEmpty() && !shown.contains(m_enlarged)) {
        m_enlarged.clear();
        emit enlargedChanged();
    }
    QList<CameraPerson> strip = people(shown);
    for (CameraPerson& tile : strip)
        tile.large = tile.id == m_enlarged;
    m_stripModel.update(strip);
    showQuality();

    const QSet<QString> watching = m_watching.idSet();
    // The connection is told only when the set differs from the one last sent.
    if (watching != m_sentWatching) {
        m_sentWatching = watching;
        m_context.voice.setWatching(watching);
    }
    const QSet<QString> viewers = m_viewers.idSet();
    if (viewers != m_sentViewers) {
        m_sentViewers = viewers;
        m_context.voice.setCameraViewers(viewers);
    }

    const std::array<NameMap, 4> now{m_pending, m_watching, m_viewers, m_requests};
    // changed() fires when any map differs in ids, names or order from what was last seen.
    if (now != m_seen) {
        m_seen = now;
        emit changed();
    }
}

void CameraViews::showQuality() {
    // A large tile and every tile while none is large ask for the sharp picture; the small ones
    // beside a large one make do with less.
    QHash<QString, bool> high;
    // Example: tiles A and B with B large give A low and B high; once B is made small, only A
    // changes to high, so only A is sent.
    for (const CameraPerson& tile : m_stripModel.people())
        high.insert(tile.id, m_enlarged.isEmpty() || tile.large);
    for (auto it = high.cbegin(); it != high.cend(); ++it) {
        const auto before = m_shownHigh.constFind(it.key());
        if (before == m_shownHigh.cend() || *before != *it)
            m_context.voice.setVideoQuality(it.key(),
                                            *it ? media::VideoQuality::High : media::VideoQuality::Low);
    }
    // Members who left the strip drop out of the record without a call.
    m_shownHigh = std::move(high);
}

// ---- the panel

int CameraViews::policyValue() const {
    return static_cast<int>(m_context.personal.settings().cameraPolicy);
}

void CameraViews::setPolicyValue(int policy) {
    // Out-of-range values such as -1 or 3, and the current policy, change nothing.
    if (policy < 0 || policy >= static_cast<int>(kPolicyLabels.size()) || policy == policyValue())
        return;
    m_context.personal.update(PersonalSettingsPatch{.cameraPolicy = static_cast<CameraPolicy>(policy)});
}

QString CameraViews::policyLabel() const {
    const CameraPolicy policy = m_context.personal.settings().cameraPolicy;
    const auto it = std::ranges::find(kPolicyLabels, policy, &std::pair<CameraPolicy, QStringView>::first);
    return tr(it->second);
}

QVariantList CameraViews::policyChoices() const {
    QVariantList choices;
    for (const auto& [policy, key] : kPolicyLabels)
        choices.append(QVariantMap{{QStringLiteral("value"), static_cast<int>(policy)},
                                   {QStringLiteral("label"), tr(key)}});
    return choices;
}

QString CameraViews::viewersTitle() const {
    // The {count} placeholder is the number of viewers; it updates with changed(), which a change
    // in the viewers map brings.
    return m_context.translator.translate(u"social.viewers",
                                          {{QStringLiteral("count"), static_cast<int>(m_viewers.size())}});
}

} // namespace tarnwick
