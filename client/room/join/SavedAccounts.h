// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/storage/LocalStorage.h"
#include "room/join/JoinRules.h"

#include <QList>
#include <QString>

namespace tarnwick {

/// One saved join account: the mode, the name as typed and the avatar chosen with it.
struct SavedAccount {
    JoinChoice choice = JoinChoice::Guest;
    QString username;
    int avatarIndex = 0;

    /// Same mode, and the same name once trimmed and lower-cased.
    bool sameAccount(JoinChoice otherChoice, QStringView otherName) const;
    friend bool operator==(const SavedAccount&, const SavedAccount&) = default;
};

/// The saved accounts in local storage, most recent first. Storage failures are silent: the list
/// reads as empty and writes are dropped.
class SavedAccounts {
public:
    static constexpr int kLimit = 100;
    static inline const QString kKey = QStringLiteral("tarnwick.savedLogins");
    /// The key of an older release, merged into the current one the first time it is read.
    static inline const QString kOldKey = QStringLiteral("tarnwick.savedAccounts");

    SavedAccounts(LocalStorage* storage, StorageWriter writer);

    /// The list; entries of another shape are dropped, text that is not a list reads as empty.
    QList<SavedAccount> read() const;
    /// Writes the first `kLimit` entries.
    void write(QList<SavedAccount> accounts) const;

    /// Puts the account first, dropping any other entry for it; true when it was saved before.
    bool save(const SavedAccount& account) const;
    /// Removes the account; false when none was saved.
    bool remove(JoinChoice choice, QStringView name) const;

    /// Reads one stored list; exposed for the tests of its rules.
    static QList<SavedAccount> parse(const QString& text);
    static QString serialize(const QList<SavedAccount>& accounts);

private:
    LocalStorage* m_storage;
    StorageWriter m_writer;
};

} // namespace tarnwick
