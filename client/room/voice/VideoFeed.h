// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVideoSink>

namespace tarnwick {

class VoiceController;

/// Shows one camera in a video view: a participant's frames (the user's own camera for the user's
/// id) go to `videoSink` while all three are set, and stop when any changes or the feed goes.
class VideoFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tarnwick::VoiceController* voice READ voice WRITE setVoice NOTIFY changed)
    Q_PROPERTY(QString participantId READ participantId WRITE setParticipantId NOTIFY changed)
    /// A VideoOutput's videoSink (typed as an object: the module does not import QtMultimedia's
    /// QML types).
    Q_PROPERTY(QObject* videoSink READ videoSink WRITE setVideoSink NOTIFY changed)

public:
    using QObject::QObject;
    ~VideoFeed() override;

    VoiceController* voice() const { return m_voice; }
    void setVoice(VoiceController* voice);
    QString participantId() const { return m_participantId; }
    void setParticipantId(const QString& participantId);
    QObject* videoSink() const { return m_sink; }
    void setVideoSink(QObject* sink);

signals:
    void changed();

private:
    /// Detaches what is shown, applies `change`, and attaches what is now wanted.
    template <typename Change> void update(Change&& change);
    void attach();
    void detach();

    QPointer<VoiceController> m_voice;
    QString m_participantId;
    QPointer<QVideoSink> m_sink;
    bool m_attached = false;
};

} // namespace tarnwick
