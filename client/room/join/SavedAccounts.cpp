// SPDX-License-Identifier: MIT
#include "room/join/SavedAccounts.h"

#include "room/records/Avatars.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace tarnwick {
namespace {

// |trunc(value)| mod 44, taken on the double so that huge stored numbers cannot overflow.
int reduceAvatar(double value) {
    // Example: a stored -7.9 truncates to -7 and becomes 7, which stays 7 while kAvatarCount
    // exceeds 7.
    return static_cast<int>(std::fmod(std::fabs(std::trunc(value)), kAvatarCount));
}

std::optional<SavedAccount> parseEntry(const QJsonValue& value) {
    // A non-object entry reads as an empty object, so its fields are missing and it is dropped.
    const QJsonObject entry = value.toObject();
    const QJsonValue mode = entry.value(u"mode");
    const QJsonValue username = entry.value(u"username");
    const QJsonValue avatar = entry.value(u"avatarIndex");
    // avatarIndex must be a JSON number; a string such as "3" drops the entry, while the username
    // may be any string, even empty.
    if (!mode.isString() || !username.isString() || !avatar.isDouble())
        return std::nullopt;
    const auto choice = parseChoice(mode.toString());
    if (!choice)
        return std::nullopt;
    return SavedAccount{*choice, username.toString(), reduceAvatar(avatar.toDouble())};
}

QString normalizedName(QStringView name) {
    // Surrounding whitespace and letter case are ignored: "  Alice " and "alice" are the same
    // account.
    return name.trimmed().toString().toLower();
}

} // namespace

bool SavedAccount::sameAccount(JoinChoice otherChoice, QStringView otherName) const {
    // The choice must match too, so one name as guest and as member makes two accounts.
    return choice == otherChoice && normalizedName(username) == normalizedName(otherName);
}

SavedAccounts::SavedAccounts(LocalStorage* storage, StorageWriter writer)
    : m_storage(storage)
    , m_writer(writer) {
}

QList<SavedAccount> SavedAccounts::parse(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not a JSON array gives an empty list; within an array only the unreadable
    // entries are skipped.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<SavedAccount> accounts;
    for (const QJsonValue& value : document.array()) {
        if (auto account = parseEntry(value))
            accounts.append(*std::move(account));
    }
    return accounts;
}

QString SavedAccounts::serialize(const QList<SavedAccount>& accounts) {
    QJsonArray array;
    for (const SavedAccount& account : accounts) {
        array.append(QJsonObject{{QStringLiteral("mode"), choiceName(account.choice)},
                                 {QStringLiteral("username"), account.username},
                                 {QStringLiteral("avatarIndex"), account.avatarIndex}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<SavedAccount> SavedAccounts::read() const {
    if (!m_storage)
        return {};
    QList<SavedAccount> accounts = parse(m_storage->getItem(kKey).value_or(QString()));
    const auto old = m_storage->getItem(kOldKey);
    if (!old)
        return accounts;
    const QList<SavedAccount> older = parse(*old);
    // An old value that yields no accounts is left in place, and the current list is returned as
    // it is.
    if (older.isEmpty())
        return accounts;
    for (const SavedAccount& account : older) {
        // Checked against the growing list, so the current key's entries keep their place and a
        // name repeated in the old list is added once.
        const bool known = std::ranges::any_of(accounts, [&](const SavedAccount& kept) {
            return kept.sameAccount(account.choice, account.username);
        });
        if (!known)
            accounts.append(account);
    }
    // The cap comes after the merge, so the old key's entries are the first to fall off.
    accounts = accounts.first(std::min<qsizetype>(accounts.size(), kLimit));
    // The old key goes only once the merged list is safely under the new one.
    if (m_storage->setItem(kKey, serialize(accounts), m_writer))
        (void)m_storage->removeItem(kOldKey, m_writer);
    return accounts;
}

void SavedAccounts::write(QList<SavedAccount> accounts) const {
    if (!m_storage)
        return;
    // Keeps the front of the list, the most recent; a failed store is ignored.
    if (accounts.size() > kLimit)
        accounts.resize(kLimit);
    (void)m_storage->setItem(kKey, serialize(accounts), m_writer);
}

bool SavedAccounts::save(const SavedAccount& account) const {
    QList<SavedAccount> accounts = read();
    const qsizetype removed = accounts.removeIf(
        [&](const SavedAccount& other) { return other.sameAccount(account.choice, account.username); });
    // The saved entry goes first as the most recent and replaces the earlier spelling of its name.
    accounts.prepend(account);
    write(std::move(accounts));
    // True when an existing entry for the same account was replaced.
    return removed > 0;
}

bool SavedAccounts::remove(JoinChoice choice, QStringView name) const {
    QList<SavedAccount> accounts = read();
    const qsizetype removed =
        accounts.removeIf([&](const SavedAccount& other) { return other.sameAccount(choice, name); });
    // Nothing matched: storage is left untouched.
    if (removed == 0)
        return false;
    write(std::move(accounts));
    return true;
}

} // namespace tarnwick
