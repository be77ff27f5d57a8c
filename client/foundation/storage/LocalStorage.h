// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace tarnwick {

/// Identifies the window that made a change, so a window does not hear its own writes. Changes
/// read from the file (another process wrote them) carry `kOutsideWriter`.
using StorageWriter = quint64;
inline constexpr StorageWriter kOutsideWriter = 0;

/// The key-value store shared by all windows and every running copy of the program: one JSON file
/// in the user's data folder. A write changes only its own key: under a lock file it reads the
/// file again, applies the one change and replaces the file atomically, so two processes writing
/// different keys never lose each other's. Other windows learn of a change through `changed`,
/// whether it came from this process or, through the file watcher, from another one.
class LocalStorage : public QObject {
    Q_OBJECT

public:
    /// Reads `filePath` if it exists. A value that is not text costs only its own key; a file that
    /// is not a JSON object at all is set aside as "<file>.corrupt" (or "<file>.corrupt-N" when an
    /// earlier copy is there) and the store starts empty.
    explicit LocalStorage(QString filePath, QObject* parent = nullptr);
    ~LocalStorage() override;

    /// The file under the platform's application data folder.
    static QString defaultFilePath();

    std::optional<QString> getItem(const QString& key) const;
    /// Sets the value in memory and in the file; a failed write leaves the value in memory and
    /// answers the reason.
    std::expected<void, QString> setItem(const QString& key, const QString& value, StorageWriter writer = 0);
    std::expected<void, QString> removeItem(const QString& key, StorageWriter writer = 0);
    /// Whether a write could go through now, found without writing: the folder can be made and a
    /// replacement for the file created in it. Nothing changes, on disk or in memory.
    std::expected<void, QString> probe() const;
    QStringList keys() const { return m_items.keys(); }
    const QString& filePath() const { return m_filePath; }

    /// Takes in what another process wrote, announcing each changed key with `kOutsideWriter`.
    /// The file watcher calls it; keys whose last write here failed keep their value.
    void reloadFromFile();

signals:
    void changed(const QString& key, tarnwick::StorageWriter writer);

private:
    std::expected<void, QString> write(const QString& key, const std::optional<QString>& value);
    void adopt(const QHash<QString, QString>& items);
    void watch();

    QString m_filePath;
    QHash<QString, QString> m_items;
    QSet<QString> m_unsaved; ///< keys whose last write failed; the file does not speak for them
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_reloadQueued = false;
};

} // namespace tarnwick
