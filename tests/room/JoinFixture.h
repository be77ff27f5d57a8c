// SPDX-License-Identifier: MIT
#pragma once

#include "ManualScheduler.h"
#include "TestHttpServer.h"
#include "foundation/http/HttpClient.h"
#include "foundation/i18n/Translator.h"
#include "foundation/storage/SecureStorage.h"
#include "room/join/JoinApi.h"
#include "room/join/JoinForm.h"
#include "room/join/JoinVault.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>
#include <memory>

namespace tarnwick::test {

inline const QString kJoinRoom = QStringLiteral("6f1c2a0e-4b7d-4c1a-9e2f-3a5b7c9d1e01");
// Compared with RecordedRequest::route() in joinBodies, so it carries the method, a space and the
// path, unlike knockPath's bare path.
inline const QString kJoinPath = QStringLiteral("POST /rooms/") + kJoinRoom + QStringLiteral("/join");

/// The id of the n-th knock a test's form makes (UUID-shaped: the service reads it as one).
inline QString knockId(int n) {
    // Zero-pads n to twelve decimal digits as the last UUID group: knockId(3) gives
    // 00000000-0000-4000-8000-000000000003.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

inline QString knockPath(const QString& knockId) {
    return QStringLiteral("/rooms/") + kJoinRoom + QStringLiteral("/knocks/") + knockId;
}

/// A join answer as the service sends it.
inline QJsonObject joinAnswerJson(const QString& name = QStringLiteral("Ali")) {
    // Token and expiry are fixed; only the identity's name varies, defaulting to Ali.
    return QJsonObject{
        {"sessionToken", "room-token"},
        {"expiresAt", "2030-01-01T00:00:00Z"},
        {"room", QJsonObject{{"id", kJoinRoom}, {"title", "Riyadh Nights"}}},
        {"identity", QJsonObject{{"id", "3b241101-e2bb-4255-8caf-4136c566a962"},
                                 {"name", name},
                                 {"mode", "GUEST"},
                                 {"rank", QJsonValue::Null}}},
    };
}

inline ScriptedReply serviceError(int status, const QString& code, const QString& message = {}) {
    // Wraps code and message in the service's {"error": {...}} envelope; the message is empty
    // unless given.
    return ScriptedReply::json(status,
                               QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

/// A vault whose loads answer when the test says so; saves and deletes are recorded.
class ScriptedVault final : public JoinVault {
public:
    // One pending load call: its arguments and the promise that answer() later completes.
    struct Load {
        JoinCredentialMode mode;
        QString name;
        std::shared_ptr<QPromise<std::optional<JoinCredential>>> answer;
    };

    QCoro::Task<std::optional<JoinCredential>> load(JoinCredentialMode mode, QString name) override {
        // Held by shared_ptr so the promise keeps one address while the loads vector grows, and
        // stays alive for the suspended coroutine.
        auto promise = std::make_shared<QPromise<std::optional<JoinCredential>>>();
        // Started before the future is taken, so the future reads as running until the test
        // answers.
        promise->start();
        loads.push_back({mode, name, promise});
        auto future = promise->future();
        // Suspends until answer() finishes this load; a load the test never answers never resumes.
        co_return co_await future;
    }
    void save(JoinCredentialMode mode, const QString& name, const JoinCredential& credential) override {
        saved.push_back({mode, name, credential});
    }
    void remove(JoinCredentialMode mode, const QString& name) override { removed.push_back({mode, name}); }

    /// Answers the load at `index`.
    void answer(std::size_t index, std::optional<JoinCredential> credential) {
        // at() throws std::out_of_range for an index no load has reached yet.
        loads.at(index).answer->addResult(std::move(credential));
        loads.at(index).answer->finish();
    }

    // In call order, so a test's index matches the n-th load.
    std::vector<Load> loads;
    std::vector<std::tuple<JoinCredentialMode, QString, JoinCredential>> saved;
    std::vector<std::pair<JoinCredentialMode, QString>> removed;
};

/// A join form over a scripted service, a scripted vault, its own storage and a manual clock.
struct JoinParts {
    // An empty URL makes the other constructor fall back to the scripted server.
    JoinParts()
        : JoinParts(QUrl()) {}
    /// Against another service than the scripted one, e.g. the real local service.
    explicit JoinParts(const QUrl& base)
        : apiBase(base.isEmpty() ? server.baseUrl() : base) {
        translator.setLanguage(Language::En);
    }

    // Each call builds a new form sharing this object's api, vault, storage and knock counter, so
    // knock ids keep counting across forms: the first form's first knock is knockId(1), a later
    // form's next one continues from there.
    std::unique_ptr<JoinForm> open(const QString& roomId = kJoinRoom) {
        return std::make_unique<JoinForm>(
            JoinFormDependencies{
                .api = api,
                .vault = vault,
                .accounts = SavedAccounts(&storage, 1),
                .scheduler = time,
                .translator = translator,
                .deviceId = [] { return QStringLiteral("0c6f8a52-4b1e-4c1a-9d2e-3f4a5b6c7d8e"); },
                .newKnockId = [this] { return knockId(++knocks); },
            },
            roomId);
    }

    /// The bodies of the join requests sent so far.
    QList<QJsonObject> joinBodies() const {
        // Keeps request order and only join requests; a body that is not a JSON object becomes an
        // empty object.
        QList<QJsonObject> bodies;
        for (const RecordedRequest& request : server.requests()) {
            if (request.route() == kJoinPath)
                bodies << QJsonDocument::fromJson(request.body).object();
        }
        return bodies;
    }
    qsizetype count(const QString& route) const {
        // Counts requests whose route equals the given text exactly.
        return std::ranges::count_if(server.requests(),
                                     [&](const RecordedRequest& r) { return r.route() == route; });
    }

    TestHttpServer server;
    ManualScheduler time;
    // Removed with its contents when the parts are destroyed, taking the storage file with it.
    QTemporaryDir dir;
    LocalStorage storage{dir.filePath(QStringLiteral("storage.json"))};
    Translator translator{Translations::builtIn()};
    TokenStore tokens{SecureStorage{KeyValueAdapter::inMemory(QStringLiteral("tarnwick.secure")), false}};
    QUrl apiBase;
    HttpClient http{HttpClientConfig{apiBase, std::chrono::milliseconds(15000)}, tokens, time, translator};
    JoinApi api{http};
    ScriptedVault vault;
    // Bumped before each id is made, so the first knock id uses 1.
    int knocks = 0;
};

} // namespace tarnwick::test
