// SPDX-License-Identifier: MIT
#include "foundation/storage/LocalStorage.h"

#include "foundation/logging/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarnwick {
namespace {

const Logger& log() {
    static const Logger logger = Logger::app().child(u"storage");
    return logger;
}

// Another process holds the lock only for one read and one write.
constexpr int kLockWaitMs = 5000;

// Missing and Unreadable both leave items empty. Only Unreadable makes callers set the file aside.
struct FileContent {
    enum class State { Missing, Read, Unreadable } state = State::Missing;
    QHash<QString, QString> items;
    QStringList foreignKeys; ///< keys whose value is not text
};

FileContent readContent(const QString& path) {
    FileContent content;
    QFile file(path);
    // A missing file is an empty store, not an error: the state stays Missing.
    if (!file.exists())
        return content;
    if (!file.open(QIODevice::ReadOnly)) {
        content.state = FileContent::State::Unreadable;
        return content;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON that is not an object, such as an array, is treated like a parse error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        content.state = FileContent::State::Unreadable;
        return content;
    }
    content.state = FileContent::State::Read;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // A value that is not text is not loaded and its key is only reported. Because writes
        // rebuild the file from items alone, such a key vanishes from the file at the next write.
        if (it->isString())
            content.items.insert(it.key(), it->toString());
        else
            content.foreignKeys << it.key();
    }
    return content;
}

// Keeps every damaged file for inspection: an earlier copy is never replaced.
void setAside(const QString& path) {
    QString aside = path + QStringLiteral(".corrupt");
    // Example: with "x.corrupt" and "x.corrupt-2" present, the loop stops at "x.corrupt-3".
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".corrupt-%1").arg(n);
    // A failed rename leaves the file where it is, without a warning. The next read finds it
    // unreadable again and tries once more.
    if (QFile::rename(path, aside))
        log().warn(QStringLiteral("Local storage file was unreadable and was set aside"), aside);
}

// mkpath also succeeds when the folder already exists, so this is called before every write.
std::expected<void, QString> makeFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("cannot create %1").arg(folder));
    return {};
}

// The whole file is rebuilt from items. QSaveFile writes a temporary file and renames it over the
// path on commit, so readers see either the old file or the new one, never a partial file.
std::expected<void, QString> writeContent(const QString& path, const QHash<QString, QString>& items) {
    QJsonObject object;
    for (auto it = items.constBegin(); it != items.constEnd(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // commit also reports a failure of the earlier write call.
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace

// The file is read once, without the lock. A damaged file is renamed away at once, so the store
// starts empty and the first write creates a fresh file.
LocalStorage::LocalStorage(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath)) {
    FileContent content = readContent(m_filePath);
    if (content.state == FileContent::State::Unreadable)
        setAside(m_filePath);
    if (!content.foreignKeys.isEmpty())
        log().warn(QStringLiteral("Dropped stored values that are not text"),
                   QJsonArray::fromStringList(content.foreignKeys));
    m_items = std::move(content.items);
    // Watching starts only if the folder already exists; otherwise the first successful write
    // starts it.
    watch();
}

LocalStorage::~LocalStorage() = default;

QString LocalStorage::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("local-storage.json"));
}

std::optional<QString> LocalStorage::getItem(const QString& key) const {
    const auto found = m_items.constFind(key);
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

std::expected<void, QString> LocalStorage::setItem(const QString& key, const QString& value,
                                                   StorageWriter writer) {
    // The old value is taken first, so changed fires only on a real difference. Setting the same
    // value again still rewrites the file.
    const std::optional<QString> before = getItem(key);
    auto written = write(key, value);
    // Memory takes the value even when the write failed. write then listed the key in m_unsaved,
    // so reloads leave it alone.
    m_items.insert(key, value);
    if (before != value)
        emit changed(key, writer);
    return written;
}

// Like setItem: the file is always rewritten, but changed fires only if the key existed here.
std::expected<void, QString> LocalStorage::removeItem(const QString& key, StorageWriter writer) {
    const bool had = m_items.contains(key);
    auto written = write(key, std::nullopt);
    m_items.remove(key);
    if (had)
        emit changed(key, writer);
    return written;
}

std::expected<void, QString> LocalStorage::probe() const {
    if (auto folder = makeFolderOf(m_filePath); !folder)
        return folder;
    // A write up to its commit: cancelled, it leaves nothing behind and waits for no disk.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    // Cancelling discards the temporary file, so the real file is never touched.
    file.cancelWriting();
    return {};
}

// Every failure goes through fail, which marks the key unsaved. Success merges the fresh file, the
// earlier unsaved keys and this change, then takes in what other processes wrote.
std::expected<void, QString> LocalStorage::write(const QString& key, const std::optional<QString>& value) {
    const auto fail = [&](const QString& reason) -> std::expected<void, QString> {
        m_unsaved.insert(key);
        return std::unexpected(reason);
    };
    if (auto folder = makeFolderOf(m_filePath); !folder)
        return fail(folder.error());

    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    // Waits up to kLockWaitMs (5 s) for another process to finish its read and write.
    if (!lock.tryLock(kLockWaitMs))
        return fail(QStringLiteral("local storage is locked by another process"));

    // Start from what is on disk now, so keys other processes wrote since our last look survive.
    FileContent content = readContent(m_filePath);
    // A damaged file is replaced by this process's whole view, so what is loaded here survives.
    // What other processes had written into that file is lost.
    if (content.state == FileContent::State::Unreadable) {
        setAside(m_filePath);
        content.items = m_items;
    }
    QHash<QString, QString> next = content.items;
    // Earlier writes that failed get another chance along with this one.
    for (const QString& unsaved : std::as_const(m_unsaved)) {
        // An unsaved key that is no longer in m_items was removed here, so it is removed from the
        // file as well.
        if (const auto mine = m_items.constFind(unsaved); mine != m_items.constEnd())
            next.insert(unsaved, *mine);
        else
            next.remove(unsaved);
    }
    if (value)
        next.insert(key, *value);
    else
        next.remove(key);

    // On failure the lock is released when it goes out of scope, and m_unsaved keeps the earlier
    // keys plus this one.
    if (auto written = writeContent(m_filePath, next); !written)
        return fail(written.error());
    lock.unlock();

    // Cleared only after success, because every unsaved key went into the file just written.
    m_unsaved.clear();
    // m_items still holds the old value of key, since setItem inserts only after write returns.
    // Without this swap, adopt would report setItem("a", "2") as an outside change to "a" before
    // setItem's own signal.
    next.remove(key); // the caller records and announces its own key
    if (const auto mine = m_items.constFind(key); mine != m_items.constEnd())
        next.insert(key, *mine);
    // adopt announces keys that other processes changed since the last read.
    adopt(next);
    // Called again because makeFolderOf may only now have created the folder.
    watch();
    return {};
}

// A missing file reads as Missing with no items, so adopt then drops every key that is not
// unsaved.
void LocalStorage::reloadFromFile() {
    const FileContent content = readContent(m_filePath);
    // A file being replaced, or damaged, says nothing new; the next write sets a damaged one aside.
    if (content.state == FileContent::State::Unreadable)
        return;
    adopt(content.items);
}

// Makes m_items match items, except that keys in m_unsaved keep their local value or absence.
// Signals go out only after both loops, so slots see the final state.
void LocalStorage::adopt(const QHash<QString, QString>& items) {
    QStringList changedKeys;
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        if (m_unsaved.contains(it.key()))
            continue;
        const auto mine = m_items.constFind(it.key());
        if (mine == m_items.constEnd() || *mine != it.value()) {
            m_items.insert(it.key(), it.value());
            changedKeys << it.key();
        }
    }
    // Removes keys that are gone from the file.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!items.contains(it.key()) && !m_unsaved.contains(it.key())) {
            changedKeys << it.key();
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& key : std::as_const(changedKeys))
        emit changed(key, kOutsideWriter);
}

// QFileSystemWatcher can watch only an existing folder, so nothing happens until the folder
// exists.
void LocalStorage::watch() {
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    // The watcher is created once; later calls only add the folder.
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        // Writes replace the file by renaming, so the folder is what stays watchable. One write
        // (lock, temporary file, rename) reports several changes: they make one reload.
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
            // If a reload is already queued, further notices from the same write fold into it.
            if (std::exchange(m_reloadQueued, true))
                return;
            // Queued, so notices that arrive before the event loop runs the reload cause no second
            // one.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The flag is cleared before reading, so a change during the reload queues
                    // another.
                    m_reloadQueued = false;
                    reloadFromFile();
                },
                Qt::QueuedConnection);
        });
    }
    // The folder is added only if it is not already watched.
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
}

} // namespace tarnwick
