// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick::devservice {

class Random;

/// A salted password digest; the clear text is never kept, so a dump of the state shows none.
class PasswordHash {
public:
    PasswordHash() = default;
    static PasswordHash of(const QString& password, Random& random);

    bool matches(const QString& password) const;
    bool isSet() const { return !m_digest.isEmpty(); }

private:
    QByteArray m_salt;
    QByteArray m_digest;

    static QByteArray digest(const QByteArray& salt, const QString& password);
};

} // namespace tarnwick::devservice
