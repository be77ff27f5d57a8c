// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/async/Task.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace tarnwick {

class HttpClient;
class RoomSessionStore;
class Scheduler;

/// A fetched picture's bytes (a struct, as a bare QByteArray in a task's result trips GCC 12).
struct PictureBytes {
    QByteArray data;
};

/// One chat picture's load, shared by every line that shows it.
class PictureLoad final : public QObject {
    Q_OBJECT

public:
    enum class State { Loading, Loaded, Failed };

    State state() const { return m_state; }
    /// Once loaded.
    const QImage& image() const { return m_image; }

signals:
    void settled();

private:
    friend class ChatPictureCache;
    State m_state = State::Loading;
    QImage m_image;
};

/// The chat pictures of one window, by room and picture id: at most 40 loads, pending or done.
/// A load needs a valid room token, or it fails at once; a failed load leaves the cache, so the
/// next display of its line tries again. The 41st evicts the one inserted first (use does not
/// refresh a place); an evicted load still pending finishes for whoever holds it.
class ChatPictureCache final : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr qsizetype kCapacity = 40;
    /// Fetches a picture's bytes with the room token.
    using Fetch = std::function<AsyncResult<PictureBytes>(const QString& roomId, const QString& imageId,
                                                          const QString& token)>;

    ChatPictureCache(const RoomSessionStore& session, Fetch fetch, QObject* parent = nullptr);

    /// The load of that picture, started when the cache holds none.
    std::shared_ptr<PictureLoad> picture(const QString& roomId, const QString& imageId);
    qsizetype size() const { return m_entries.size(); }
    bool holds(const QString& roomId, const QString& imageId) const;

private:
    struct Entry {
        QString roomId;
        QString imageId;
        std::shared_ptr<PictureLoad> load;
    };
    const Entry* find(const QString& roomId, const QString& imageId) const;
    void settle(const std::shared_ptr<PictureLoad>& load, const Result<PictureBytes>& bytes);
    void forget(const PictureLoad* load);

    const RoomSessionStore& m_session;
    Fetch m_fetch;
    QList<Entry> m_entries; // in insertion order
};

/// GET /rooms/{roomId}/chat/images/{imageId} with the room token as bearer, within the client's
/// time-out; anything but a success status fails.
[[nodiscard]] AsyncResult<PictureBytes> fetchChatPicture(HttpClient& http, Scheduler& scheduler,
                                                         QString roomId, QString imageId, QString token);

} // namespace tarnwick
