// SPDX-License-Identifier: MIT
#include "storage/LocalStorage.h"

#include "logging/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarnwick {
namespace {

const Logger& log() {
    static const Logger logger = Logger::app().child(u"storage");
    return logger;
}

} // namespace

LocalStorage::LocalStorage(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath)) {
    QFile file(m_filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    bool valid = parseError.error == QJsonParseError::NoError && document.isObject();
    if (valid) {
        const QJsonObject object = document.object();
        for (auto it = object.constBegin(); it != object.constEnd() && valid; ++it) {
            valid = it->isString();
            m_items.insert(it.key(), it->toString());
        }
    }
    if (!valid) {
        // Keep the damaged file for inspection instead of writing over it.
        m_items.clear();
        const QString aside = m_filePath + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
        log().warn(QStringLiteral("Local storage file was unreadable and was set aside"), aside);
    }
}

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
    const auto found = m_items.constFind(key);
    const bool same = found != m_items.constEnd() && *found == value;
    m_items.insert(key, value);
    auto written = flush();
    if (!same)
        emit changed(key, writer);
    return written;
}

std::expected<void, QString> LocalStorage::removeItem(const QString& key, StorageWriter writer) {
    if (!m_items.remove(key))
        return {};
    auto written = flush();
    emit changed(key, writer);
    return written;
}

std::expected<void, QString> LocalStorage::flush() const {
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return std::unexpected(QStringLiteral("cannot create %1").arg(info.absolutePath()));
    QJsonObject object;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace tarnwick
