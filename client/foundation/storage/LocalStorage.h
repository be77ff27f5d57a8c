// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <expected>
#include <optional>

namespace tarnwick {

/// Identifies the window that made a change, so a window does not hear its own writes.
using StorageWriter = quint64;

/// The key-value store shared by all windows: one JSON file in the user's data folder, replaced
/// atomically on every write. Other windows learn of a change through `changed`.
class LocalStorage : public QObject {
    Q_OBJECT

public:
    /// Reads `filePath` if it exists. A file that is not a JSON object of texts is set aside as
    /// "<file>.corrupt" (never overwritten in place) and the store starts empty.
    explicit LocalStorage(QString filePath, QObject* parent = nullptr);

    /// The file under the platform's application data folder.
    static QString defaultFilePath();

    std::optional<QString> getItem(const QString& key) const;
    /// Sets the value in memory and writes the file; a failed write leaves the value in memory and
    /// answers the reason.
    std::expected<void, QString> setItem(const QString& key, const QString& value, StorageWriter writer = 0);
    std::expected<void, QString> removeItem(const QString& key, StorageWriter writer = 0);
    QStringList keys() const { return m_items.keys(); }
    const QString& filePath() const { return m_filePath; }

signals:
    void changed(const QString& key, tarnwick::StorageWriter writer);

private:
    std::expected<void, QString> flush() const;

    QString m_filePath;
    QHash<QString, QString> m_items;
};

} // namespace tarnwick
