// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/timing/Timer.h"
#include "media/audio/AudioDsp.h"
#include "media/voice/VoiceClient.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class Clock;
class PersonalSettingsStore;
class RoomSessionStore;
class Scheduler;
class ToastQueue;
class Translator;
class VoiceApi;
class VoiceRoom;

/// What a voice controller works with; all of it belongs to the room window and outlives it.
struct VoiceControllerContext {
    VoiceRoom& room;
    RoomSessionStore& session;
    VoiceApi& api;
    PersonalSettingsStore& personal;
    Scheduler& scheduler;
    const Clock& clock;
    const Translator& translator;
    ToastQueue& toasts;
    /// A media engine for one connection attempt.
    std::function<std::unique_ptr<media::MediaClient>()> makeMedia;
};

/// The voice side of a room screen: it keeps one voice connection while the room's hub is
/// connected (fetching a token, retrying, retiring stale attempts), and turns the connection's
/// snapshot and the room's state into what the voice bar shows: the mic and its requests, the
/// hand, the talking turn, the level meter and the room-audio mute; and the camera button, with
/// what the room's camera views ask of the connection (whose cameras to receive, who may receive
/// the user's, where to show them).
class VoiceController final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each room screen owns its voice")
    Q_PROPERTY(MicState mic READ mic NOTIFY changed)
    Q_PROPERTY(bool hasMicPlace READ hasMicPlace NOTIFY changed)
    Q_PROPERTY(bool handMode READ handMode NOTIFY changed)
    Q_PROPERTY(bool handUp READ handUp NOTIFY changed)
    // The mic button.
    Q_PROPERTY(QString micLabel READ micLabel NOTIFY changed)
    Q_PROPERTY(QString micTooltip READ micTooltip NOTIFY changed)
    Q_PROPERTY(bool micEnabled READ micEnabled NOTIFY changed)
    Q_PROPERTY(bool micPressed READ micPressed NOTIFY changed)
    Q_PROPERTY(MicIcon micIcon READ micIcon NOTIFY changed)
    // The room-audio button.
    Q_PROPERTY(bool speakerMuted READ speakerMuted NOTIFY changed)
    Q_PROPERTY(QString speakerTooltip READ speakerTooltip NOTIFY changed)
    // The talking turn.
    Q_PROPERTY(bool turnRunning READ turnRunning NOTIFY turnChanged)
    Q_PROPERTY(QString turnText READ turnText NOTIFY turnChanged)
    Q_PROPERTY(QString turnTooltip READ turnTooltip NOTIFY turnChanged)
    Q_PROPERTY(bool turnEnding READ turnEnding NOTIFY turnChanged)
    /// The level meter's bar, 0 to 1, moved by `advanceMeter` once per display frame.
    Q_PROPERTY(double meter READ meter NOTIFY meterChanged)
    Q_PROPERTY(QStringList speakingIds READ speakingIds NOTIFY speakingChanged)
    Q_PROPERTY(bool audioBlocked READ audioBlocked NOTIFY changed)
    // The camera button.
    Q_PROPERTY(QString cameraTooltip READ cameraTooltip NOTIFY changed)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY changed)
    Q_PROPERTY(bool cameraPressed READ cameraPressed NOTIFY changed)
    /// The spinner: connecting or waiting for a camera place.
    Q_PROPERTY(bool cameraBusy READ cameraBusy NOTIFY changed)
    /// Participants whose camera this client receives, sorted.
    Q_PROPERTY(QStringList cameraParticipantIds READ cameraParticipantList NOTIFY camerasChanged)
    /// Participants (the user included) with a camera on, sorted.
    Q_PROPERTY(QStringList cameraOwnerIds READ cameraOwnerList NOTIFY camerasChanged)

public:
    enum class Phase { Waiting, Connecting, Live, Unavailable, Error };
    enum class MicState { Connecting, Unavailable, Error, Muted, Requesting, Off, On };
    Q_ENUM(MicState)
    enum class MicIcon { Hand, Spinner, Warning, MicOffDimmed, MicOn, MicOff };
    Q_ENUM(MicIcon)
    // Not a QML enum: its values would clash with the mic's, QML keeping one namespace per type.
    // The views read the button's parts instead.
    enum class CameraState { Unavailable, Connecting, Muted, On, Requesting, Off };

    static constexpr int kMaxAttempts = 5;
    static constexpr std::chrono::milliseconds kRetryDelay{2000};
    static constexpr std::chrono::milliseconds kPermissionPoll{100};
    static constexpr std::chrono::milliseconds kPermissionWait{8000};
    static constexpr std::chrono::milliseconds kTurnTick{250};
    static constexpr std::chrono::milliseconds kMuteEndGrace{500};

    explicit VoiceController(VoiceControllerContext context, QObject* parent = nullptr);
    /// Retires the connection.
    ~VoiceController() override;

    Phase phase() const { return m_phase; }
    MicState mic() const;
    bool hasMicPlace() const { return m_snapshot && m_snapshot->canSpeak; }
    bool handMode() const;
    bool handUp() const;
    QString micLabel() const;
    QString micTooltip() const;
    bool micEnabled() const;
    bool micPressed() const;
    MicIcon micIcon() const;
    bool speakerMuted() const;
    QString speakerTooltip() const;
    bool turnRunning() const { return m_turnStart.has_value(); }
    QString turnText() const;
    QString turnTooltip() const;
    bool turnEnding() const;
    double meter() const { return m_meter.shown; }
    QStringList speakingIds() const;
    /// The same as a set, empty without a connection.
    QSet<QString> snapshotSpeaking() const { return m_snapshot ? m_snapshot->speakingIds : QSet<QString>(); }
    bool audioBlocked() const { return m_snapshot && m_snapshot->audioBlocked; }
    const std::optional<media::VoiceSnapshot>& snapshot() const { return m_snapshot; }
    int failedAttempts() const { return m_failures; }
    /// The turn's limit in seconds for the user, none without one.
    std::optional<int> turnLimit() const;
    CameraState camera() const;
    QString cameraTooltip() const;
    bool cameraEnabled() const;
    bool cameraPressed() const { return camera() == CameraState::On; }
    bool cameraBusy() const;
    /// Empty without a connection.
    QSet<QString> cameraParticipantIds() const;
    QSet<QString> cameraOwnerIds() const;
    QStringList cameraParticipantList() const;
    QStringList cameraOwnerList() const;

    /// The mic button: the hand in hand mode, else the mic.
    Q_INVOKABLE void clickMic();
    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleHand();
    /// Ends the talking turn: the microphone goes off, without asking the service.
    Q_INVOKABLE void endTurn();
    Q_INVOKABLE void toggleSpeaker();
    /// A pointer press in the room window: audio starts if it was blocked.
    Q_INVOKABLE void pointerPressed();
    /// Once per display frame while the turn runs.
    Q_INVOKABLE void advanceMeter();
    /// The level of the sent microphone, 0 to 1.
    double micLevel() const;
    /// Shows a time of `ms` milliseconds as mm:ss, or h:mm:ss from an hour.
    static QString turnTime(qint64 ms);

    /// The camera button and the panel's close button: off when on; on when off, asking for a
    /// camera place first when the user holds none.
    Q_INVOKABLE void toggleCamera();
    /// The cameras to receive; handed to the connection while live and whenever it goes live.
    void setWatching(const QSet<QString>& participantIds);
    /// Who may receive the user's camera; likewise.
    void setCameraViewers(const QSet<QString>& participantIds);
    /// Shows a participant's camera (the user's own for the user's id) in `sink` until detached,
    /// across reconnections.
    Q_INVOKABLE void attachVideo(const QString& participantId, QVideoSink* sink);
    Q_INVOKABLE void detachVideo(const QString& participantId, QVideoSink* sink);
    void setVideoQuality(const QString& participantId, media::VideoQuality quality);
    /// The description of a failed camera publish that is not a device failure: the message and,
    /// in parentheses, what failed and how.
    static QString cameraFailureText(const AppError& error);

signals:
    void changed();
    void turnChanged();
    void meterChanged();
    void speakingChanged();
    /// The camera owners or the received cameras changed.
    void camerasChanged();

private:
    struct Key {
        QString roomId;
        QString token;
        quint64 generation = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    std::optional<Key> currentKey() const;
    void rekey();
    void retire();
    void startAttempt();
    /// A failed attempt: retries after a pause, or ends in error after the fifth.
    void failed();
    /// Ends the current attempt and lets its client go.
    void dropClient();
    void onSnapshot();
    void onEnded(media::VoiceEnd end);
    bool isCurrent(quint64 attempt) const { return attempt == m_attempt && m_client; }
    void applyDevices();
    void applyGain();
    void applySpeaker();
    void publishMic(bool requested, quint64 attempt);
    void waitForPlace(quint64 attempt, std::chrono::milliseconds waited);
    void micFailed(const AppError& error, bool deviceFailure);
    void enableCamera(bool requested, quint64 attempt);
    void waitForCameraPlace(quint64 attempt, std::chrono::milliseconds waited);
    void cameraFailed(const AppError& error);
    /// What the camera views asked for, and the shown videos, to a client that just went live.
    void applyCameraViews();
    void updateTurn();
    void tickTurn();
    void armMuteEnd();
    void onParticipants();
    void update();
    bool userMuted() const;
    QString roomId() const;
    std::optional<QString> token() const;
    qint64 now() const;
    QString tr(QStringView key) const;

    VoiceControllerContext m_context;
    quint64 m_generation = 0;
    std::optional<Key> m_key;
    // Bumped whenever an attempt ends: a continuation of an older attempt finds it changed.
    quint64 m_attempt = 0;
    Phase m_phase = Phase::Waiting;
    int m_failures = 0;
    Timer m_retry;
    Timer m_placeWait;
    Timer m_cameraWait;
    QSet<QString> m_watching;
    QSet<QString> m_viewers;
    QHash<QString, QList<QPointer<QVideoSink>>> m_sinks;
    std::unique_ptr<media::VoiceClient> m_client;
    std::optional<media::VoiceSnapshot> m_snapshot;
    bool m_requestingMic = false;
    bool m_requestingCamera = false;
    std::optional<bool> m_handTarget;
    std::optional<qint64> m_seenHand;
    std::optional<qint64> m_turnStart;
    qint64 m_turnNow = 0;
    Timer m_turnTick;
    Timer m_muteOver;
    Timer m_muteEnd;
    std::optional<qint64> m_muteEndFor;
    media::LevelDisplay m_meter;
    MicState m_lastMic = MicState::Connecting;
};

} // namespace tarnwick
