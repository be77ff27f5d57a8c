// SPDX-License-Identifier: MIT
#include "Listener.h"

#include "common/Children.h"
#include "foundation/i18n/Translator.h"
#include "media/audio/QtAudioInput.h"
#include "media/audio/QtAudioOutput.h"
#include "media/livekit/LiveKitMediaClient.h"
#include "media/voice/VoiceClient.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <cstdio>

namespace tarnwick::bench {

// Builds the engine the way a room window does, reports each subscribed microphone track on stdout
// for the parent bench process to read, then connects and runs the event loop until the process is
// terminated or the voice session ends.
int runListener(const QString& url, const QString& token) {
    using namespace tarnwick::media;
    Translator translator{Translations::builtIn()};
    // As the room window makes them: the engine owns the devices' ports.
    auto input = std::make_unique<QtAudioInput>(translator);
    auto output = std::make_unique<QtAudioOutput>(translator);
    auto engine = std::make_unique<livekit::LiveKitMediaClient>(*input, *output);
    // The engine was built from references to the two ports, so ownership moves to it as their Qt
    // parent; release() keeps the unique_ptrs from deleting them a second time.
    input.release()->setParent(engine.get());
    output.release()->setParent(engine.get());

    int subscribed = 0;
    QObject::connect(engine.get(), &MediaClient::trackSubscribed, [&subscribed](const RemoteTrack& track) {
        if (track.source != TrackSource::Microphone)
            return;
        // Only microphone tracks count, because the parent waits for "subscribed N" to reach its
        // speaker count; the flush pushes each line through the pipe at once.
        std::printf("subscribed %d\n", ++subscribed);
        std::fflush(stdout);
    });
    VoiceClient voice(std::move(engine));
    QObject::connect(&voice, &VoiceClient::ended, [] {
        std::printf("ended\n");
        std::fflush(stdout);
        // Exit code 3 marks a session that ended on its own, apart from 1 (connecting failed) and
        // 2 (termination could not be hooked).
        QCoreApplication::exit(3);
    });

    if (!quitOnTermination())
        return 2;

    // waitFor spins an event loop until the connect coroutine finishes, so nothing below runs
    // before the room is joined or refused.
    const auto connected = QCoro::waitFor(voice.connect(url, token, false, false));
    if (!connected) {
        std::printf("failed %s\n", qPrintable(connected.error().message));
        std::fflush(stdout);
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    // Reached once exec returns, whether through termination or the ended handler.
    voice.close();
    return code;
}

} // namespace tarnwick::bench
