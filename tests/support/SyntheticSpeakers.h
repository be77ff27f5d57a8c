// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace tarnwick::test {

/// Remote speakers for media tests: scripts/demo-speakers.py (LiveKit's Python SDK, in the
/// environment scripts/lib.sh's ensure_demo_speakers_venv makes) joins with each token and plays
/// a tone of its own pitch (or speaks) until stopped. Tests skip when `available()` is false.
class SyntheticSpeakers {
public:
    SyntheticSpeakers() = default;
    ~SyntheticSpeakers();
    SyntheticSpeakers(const SyntheticSpeakers&) = delete;
    SyntheticSpeakers& operator=(const SyntheticSpeakers&) = delete;

    /// The environment's python: $TARNWICK_SPEAKERS_PYTHON, else the one the build expects.
    static QString python();
    static bool available();
    static QString missingMessage();

    /// Starts the speakers; `tone` false speaks espeak-ng lines instead (needs espeak-ng).
    /// `extra` goes to the program as it is (e.g. --pause-min 0 --pause-max 0).
    bool start(const QUrl& url, const QStringList& tokens, bool tone = true, const QStringList& extra = {});
    /// Waits until `count` speakers publish, or one of the program's lines contains `text`.
    bool waitForSpeaking(int count, int timeoutMs = 20000);
    bool waitForLine(const QString& text, int timeoutMs = 20000);
    void stop();
    /// What the program said so far.
    QByteArray output() const { return m_output; }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;

    bool waitFor(const std::function<bool()>& done, int timeoutMs);
};

} // namespace tarnwick::test
