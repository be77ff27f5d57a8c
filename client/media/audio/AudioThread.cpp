// SPDX-License-Identifier: MIT
#include "media/audio/AudioThread.h"

namespace tarnwick::media {

AudioThread::AudioThread(const QString& name)
    : m_context(new QObject) {
    m_thread.setObjectName(name);
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

AudioThread::~AudioThread() {
    m_thread.quit();
    m_thread.wait();
    // The thread has ended, so nothing else can touch it now.
    delete m_context;
}

void AudioThread::run(const std::function<void()>& work) {
    if (QThread::currentThread() == &m_thread) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

} // namespace tarnwick::media
