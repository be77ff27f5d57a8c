// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/http/SingleFlight.h"
#include "foundation/update/UpdateHost.h"

#include <QCoreApplication>
#include <optional>

namespace tarnwick::test {

/// An update host the test answers by hand: a check waits for `answerCheck` unless an answer is
/// set beforehand; an install waits for `finishInstall` and passes on whatever `report` sends.
class FakeUpdateHost final : public UpdateHost {
public:
    int checks = 0;
    int restarts = 0;
    std::optional<Result<std::optional<UpdateRelease>>> checkAnswer;
    Result<void> restartAnswer{};
    std::vector<UpdateRelease> installed; ///< the releases handed to downloadAndInstall

    AsyncResult<std::optional<UpdateRelease>> check() override {
        ++checks;
        if (!checkAnswer)
            co_await qCoro(&m_checked, &FlightBeacon::settled);
        Result<std::optional<UpdateRelease>> answer = *checkAnswer;
        co_return answer;
    }
    void answerCheck(Result<std::optional<UpdateRelease>> answer) {
        checkAnswer = std::move(answer);
        emit m_checked.settled();
        settle();
    }

    AsyncResult<void> downloadAndInstall(UpdateRelease release, DownloadListener onEvent) override {
        installed.push_back(std::move(release));
        m_listener = std::move(onEvent);
        m_installAnswer.reset();
        co_await qCoro(&m_installedBeacon, &FlightBeacon::settled);
        Result<void> answer = *m_installAnswer;
        co_return answer;
    }
    void report(const DownloadEvent& event) { m_listener(event); }
    void finishInstall(Result<void> answer) {
        m_installAnswer = std::move(answer);
        emit m_installedBeacon.settled();
        settle();
    }

    Result<void> restart() override {
        ++restarts;
        return restartAnswer;
    }

private:
    // QCoro resumes a coroutine waiting on a signal from the event loop.
    static void settle() { QCoreApplication::processEvents(); }

    FlightBeacon m_checked;
    FlightBeacon m_installedBeacon;
    DownloadListener m_listener;
    std::optional<Result<void>> m_installAnswer;
};

/// A release as a manifest would offer it.
inline UpdateRelease release(const QString& version, const QString& notes = {}) {
    return UpdateRelease{version, notes, std::nullopt,
                         QUrl(QStringLiteral("https://updates.test/t.AppImage")), QStringLiteral("c2ln")};
}

} // namespace tarnwick::test
