// SPDX-License-Identifier: MIT
#pragma once

#include "RoomFixture.h"
#include "ScriptedMediaClient.h"
#include "foundation/errors/ToastQueue.h"
#include "foundation/storage/LocalStorage.h"
#include "room/personal/PersonalSettingsStore.h"
#include "room/session/RoomSessionStore.h"
#include "room/voice/VoiceApi.h"
#include "room/voice/VoiceController.h"
#include "room/voice/VoiceRoom.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace tarnwick::test {

// The hand-driven clock starts here, in milliseconds: Voice's constructor advances it by kNow, and
// the join and token expiries below are set 3,600,000 ms (one hour) after it.
inline constexpr qint64 kNow = 1'000'000;

// Builds an error of kind Conflict that carries the service's own code beside its message, for
// tests that script a refused call.
inline AppError serviceError(const QString& code, const QString& message) {
    AppError e = AppError::make(ErrorKind::Conflict, message, code);
    return e;
}

/// The service's voice calls, each answered when the test says so.
class ScriptedVoiceApi final : public VoiceApi {
public:
    using VoiceApi::VoiceApi;

    // Holds one label per call, in call order. Token requests log "token", and the other calls log
    // a label that shows their direction, such as "take mic" or "give mic back".
    QStringList calls;
    // Holds one Deferred per token request, never settled here. The controller waits until the
    // test settles one; goLive settles the last.
    QList<Deferred<VoiceToken>> tokens;
    // Holds the Deferred of each non-token call in call order, whether answerNow already settled
    // it or it still waits for the test.
    QList<Deferred<void>> answers;
    // Calls other than token requests answer at once with this, when set.
    std::optional<Result<void>> answerNow = Result<void>{};

    // Unlike the other calls, a token request never answers by itself, even when answerNow is set.
    AsyncResult<VoiceToken> token(QString, QString) override {
        calls << QStringLiteral("token");
        Deferred<VoiceToken> d;
        tokens.append(d);
        return d.result();
    }
    AsyncResult<void> refreshPermissions(QString, QString) override {
        return answer(QStringLiteral("permissions"));
    }
    AsyncResult<void> setMicPlace(QString, QString, bool take) override {
        return answer(take ? QStringLiteral("take mic") : QStringLiteral("give mic back"));
    }
    AsyncResult<void> setHand(QString, QString, bool raised) override {
        return answer(raised ? QStringLiteral("raise hand") : QStringLiteral("lower hand"));
    }
    AsyncResult<void> setCameraPlace(QString, QString, bool take) override {
        return answer(take ? QStringLiteral("take camera") : QStringLiteral("give camera back"));
    }

    // Counts only the "token" entries in calls, so mic, hand and camera calls between token
    // requests do not change it.
    int tokenRequests() const { return static_cast<int>(calls.count(QStringLiteral("token"))); }

private:
    // Logs the call and settles at once when answerNow holds a value. If a test sets answerNow to
    // std::nullopt, calls stay pending until it settles them through answers. The Deferred is kept
    // either way, so answers lines up with the non-token entries in calls.
    AsyncResult<void> answer(const QString& call) {
        calls << call;
        Deferred<void> d;
        if (answerNow)
            d.settle(*answerNow);
        answers.append(d);
        return d.result();
    }
};

// The token that goLive hands over: speaking depends on canSpeak, the camera is never allowed, and
// the room and identity match the joined session.
inline VoiceToken voiceToken(bool canSpeak = false) {
    return VoiceToken{.url = QStringLiteral("ws://127.0.0.1:7880"),
                      .token = QStringLiteral("media-token"),
                      .roomName = kRoomId,
                      .identity = kMeId,
                      .canSpeak = canSpeak,
                      .canUseCamera = false,
                      .expiresAt = kNow + 3'600'000};
}

// Room settings with only the mic mode and speaking-time limits set; the rest keep VoiceSettings'
// defaults.
inline VoiceSettings settings(MicMode mode, QList<SpeakingTimeLimit> limits = {}) {
    VoiceSettings s;
    s.micMode = mode;
    s.speakingTimeLimits = std::move(limits);
    return s;
}

/// A voice controller on the scripted service and engines, on a hand-driven clock.
struct Voice {
    // Members are built in declaration order, so parts must come first: store, toasts and api take
    // its clock, translator and http. Likewise dir must exist before storage names a file inside
    // it.
    HttpParts parts;
    RoomSessionStore store{parts.time};
    QTemporaryDir dir;
    LocalStorage storage{dir.filePath(QStringLiteral("local-storage.json"))};
    PersonalSettingsStore personal{&storage, 1};
    ToastQueue toasts{parts.translator, parts.time};
    ScriptedVoiceApi api{parts.http};
    VoiceRoom room;
    // Holds every engine that makeMedia has built, oldest first. Ownership goes to the controller,
    // so these are QPointers that turn null if the controller destroys an engine.
    QList<QPointer<ScriptedMediaClient>> engines;
    // Declared last, so it is destroyed first, before the room, api, store and toasts it refers
    // to.
    std::unique_ptr<VoiceController> voice;

    explicit Voice(JoinMode mode = JoinMode::Member, std::optional<AccountRank> rank = AccountRank::Member) {
        // The clock moves to kNow before the join, so the join's expiry at kNow plus one hour lies
        // ahead of it.
        parts.time.advance(std::chrono::milliseconds(kNow));
        JoinResponse join = joinResponse(kNow + 3'600'000);
        join.identity.mode = mode;
        join.identity.rank = rank;
        store.enterRoom(join, 3);
        // The room gets free mic mode before the controller exists, so the controller starts with
        // it.
        room.setSettings(settings(MicMode::Free));
        voice = std::make_unique<VoiceController>(VoiceControllerContext{
            .room = room,
            .session = store,
            .api = api,
            .personal = personal,
            .scheduler = parts.time,
            .clock = parts.time,
            .translator = parts.translator,
            .toasts = toasts,
            .makeMedia =
                [this] {
                    // Only a raw pointer goes into the list. The unique_ptr returned to the
                    // controller keeps sole ownership.
                    auto engine = std::make_unique<ScriptedMediaClient>();
                    engines.append(engine.get());
                    return engine;
                },
        });
    }

    // Returns the newest engine. At least one must have been made, because last() on an empty list
    // is undefined.
    ScriptedMediaClient& engine() { return *engines.last(); }

    /// Hub connected, token answered, media connected: the phase is live.
    void goLive(bool canSpeak = false) {
        // The hub comes up first; the check after it requires a token request by then. The media
        // connection is settled only after the token is answered. QVERIFY and QCOMPARE in this
        // helper return only from the helper on failure.
        room.setHubConnected(true);
        QVERIFY(!api.tokens.isEmpty());
        api.tokens.last().settle(voiceToken(canSpeak));
        engine().connecting.settle({});
        QCOMPARE(voice->phase(), VoiceController::Phase::Live);
    }
    /// Mic on from a held place.
    void micOn() {
        // Permission is granted before the click, and the publish succeeds after it, so the mic
        // ends On.
        engine().grant(true);
        voice->clickMic();
        engine().publishSucceeds();
        QCOMPARE(voice->mic(), VoiceController::MicState::On);
    }
    // Lists each toast as "title | description" in queue order. A toast with no description reads
    // like "Amal wants to watch your camera | ".
    QStringList toastTexts() const {
        QStringList out;
        for (int row = 0; row < toasts.rowCount(); ++row) {
            const QModelIndex at = toasts.index(row);
            out << at.data(ToastQueue::TitleRole).toString() + QStringLiteral(" | ") +
                       at.data(ToastQueue::DescriptionRole).toString();
        }
        return out;
    }
    void advance(std::chrono::milliseconds by) { parts.time.advance(by); }
};

} // namespace tarnwick::test
