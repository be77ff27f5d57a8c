// SPDX-License-Identifier: MIT
#include "room/voice/VideoFeed.h"

#include "room/voice/VoiceController.h"

namespace tarnwick {

// VideoFeed keeps at most one attachment of a participant's video to a sink through the
// VoiceController. Every setter goes through update(), which detaches what was attached, applies
// the change, attaches again only when all three are set, and then emits changed. m_attached
// records whether attachVideo was called, so detach() undoes only a real attachment, and the
// destructor runs it too.
VideoFeed::~VideoFeed() {
    detach();
}

template <typename Change> void VideoFeed::update(Change&& change) {
    detach();
    change();
    attach();
    emit changed();
}

void VideoFeed::setVoice(VoiceController* voice) {
    if (voice != m_voice)
        update([&] { m_voice = voice; });
}

void VideoFeed::setParticipantId(const QString& participantId) {
    if (participantId != m_participantId)
        update([&] { m_participantId = participantId; });
}

void VideoFeed::setVideoSink(QObject* object) {
    auto* sink = qobject_cast<QVideoSink*>(object);
    if (sink != m_sink)
        update([&] { m_sink = sink; });
}

void VideoFeed::attach() {
    if (!m_voice || !m_sink || m_participantId.isEmpty())
        return;
    m_voice->attachVideo(m_participantId, m_sink);
    m_attached = true;
}

void VideoFeed::detach() {
    if (!m_attached)
        return;
    m_attached = false;
    // The QPointers are null if the controller or the sink was destroyed; in that case there is
    // nothing left to call.
    if (m_voice && m_sink)
        m_voice->detachVideo(m_participantId, m_sink);
}

} // namespace tarnwick
