// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QThread>
#include <functional>

namespace tarnwick::media {

/// A thread of its own for one audio device, so that a busy interface thread (a long layout, a
/// big model reset) never starves the device: Qt's audio backends feed and drain their buffers
/// from timers on the thread that started them.
class AudioThread {
public:
    explicit AudioThread(const QString& name);
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    /// Runs `work` on the audio thread and waits for it.
    void run(const std::function<void()>& work);
    /// An object living on the audio thread: the context for connections whose slots must run there.
    QObject* context() const { return m_context; }

private:
    QThread m_thread;
    QObject* m_context;
};

} // namespace tarnwick::media
